import QtQuick
import QtTest
import Zorvik.Kit

TestCase {
    id: root
    name: "Icon"
    width: 200
    height: 100
    visible: true
    when: windowShown

    Component {
        id: pair
        Rectangle {
            property alias send: send
            width: 200; height: 100
            color: "black"
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            Icon { id: send; x: 20; y: 20; width: 60; height: 60; size: 60; name: "send"; color: "white" }
        }
    }

    // The share of white pixels in the left and right thirds of the glyph.
    function sides(image, item) {
        let left = 0, right = 0
        for (let y = item.y; y < item.y + item.height; ++y)
            for (let x = item.x; x < item.x + item.width; ++x) {
                if (Qt.color(String(image.pixel(x, y))).r < 0.5)
                    continue
                if (x < item.x + item.width / 3) ++left
                else if (x >= item.x + 2 * item.width / 3) ++right
            }
        return { left: left, right: right }
    }

    // The paper plane's tip points the way the text runs: to the left in
    // right to left, where its tails (the wider end) are on the right.
    function test_sendPointsAlongTheReadingDirection() {
        const p = createTemporaryObject(pair, root)
        wait(50)
        const s = sides(grabImage(p), p.send)
        verify(s.left + s.right > 0)
        verify(s.right > s.left, "tails on the right: " + JSON.stringify(s))
    }
}
