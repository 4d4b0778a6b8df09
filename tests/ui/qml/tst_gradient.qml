import QtQuick
import QtQuick.Window
import QtTest
import Zorvik.Kit

TestCase {
    name: "GradientBox"
    width: 300
    height: 200
    visible: true
    when: windowShown

    Component { id: boxComponent; GradientBox { width: 200; height: 60; radius: 18 } }

    function test_drawnAsAPictureOfItsSize() {
        const box = createTemporaryObject(boxComponent, this)
        tryCompare(box, "status", Image.Ready)
        compare(box.sourceSize.width, Math.ceil(200 * Screen.devicePixelRatio))
        compare(box.sourceSize.height, Math.ceil(60 * Screen.devicePixelRatio))
        verify(String(box.source).startsWith("image://gradient/200x60/18/"))
        const shot = grabImage(box)
        // Blue at the bottom-left, cyan at the top-right, the corners cut.
        verify(shot.pixel(12, 50).b > 0.9 && shot.pixel(12, 50).g < 0.6, shot.pixel(12, 50))
        verify(shot.pixel(188, 10).g > 0.75, shot.pixel(188, 10))
        // The corner shows what is behind the box (the test window's white).
        verify(shot.pixel(0, 0).r > 0.9 && shot.pixel(0, 0).g > 0.9, shot.pixel(0, 0))
    }

    // Resized, every picture asked for carries the corner of its own
    // size, never one left from the size before.
    function test_aResizeAsksWithEachSizesCorner() {
        const box = createTemporaryObject(boxComponent, this)
        tryCompare(box, "status", Image.Ready)
        const asked = []
        box.sourceChanged.connect(() => asked.push(String(box.source)))
        box.width = 20
        box.height = 10
        tryCompare(box, "status", Image.Ready)
        verify(String(box.source).startsWith("image://gradient/20x10/5/"), box.source)
        verify(asked.length > 0)
        for (const url of asked) {
            if (url === "")
                continue
            const parts = url.substring("image://gradient/".length).split("/")
            const size = parts[0].split("x")
            compare(Number(parts[1]), Math.min(18, Number(size[0]) / 2, Number(size[1]) / 2), url)
        }
    }

    function test_colours() {
        const box = createTemporaryObject(boxComponent, this, { from: "#ff0000", to: "#0000ff" })
        tryCompare(box, "status", Image.Ready)
        verify(String(box.source).endsWith("/ff0000/800080/0000ff"), box.source)
        box.threeStops = true
        box.middle = "#8000ff00"
        verify(String(box.source).endsWith("/ff0000/8000ff00/0000ff"), box.source)
    }

    function test_hiddenAsksForNothing() {
        const box = createTemporaryObject(boxComponent, this, { visible: false })
        compare(String(box.source), "")
        box.visible = true
        tryCompare(box, "status", Image.Ready)
    }
}
