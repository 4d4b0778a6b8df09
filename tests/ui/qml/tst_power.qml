import QtQuick
import QtTest
import Zorvik.Kit

TestCase {
    id: root
    name: "PowerButton"
    width: 460
    height: 400
    visible: true
    when: windowShown

    property int taps: 0
    Component { id: power; PowerButton { onClicked: root.taps++ } }
    Component {
        id: onPage
        Rectangle {
            property alias button: button
            width: 230; height: 230
            color: "#060a18" // the window's background
            PowerButton { id: button }
        }
    }
    Component {
        id: chip
        PingChip {
            property int measurements: 0
            onClicked: { measurements++; measuring = true }
        }
    }

    function init() { taps = 0 }

    function test_disconnectedNeverRepaints() {
        const p = createTemporaryObject(power, root, { vpnState: 0 })
        wait(200)
        const settled = p.rings.paints
        wait(600)
        compare(p.rings.paints, settled)
        verify(!p.animating)
        compare(p.rings.t, 0)
    }

    function test_animationRunsWhileBusyOrConnectedAndResets() {
        const p = createTemporaryObject(power, root, { vpnState: 1 })
        verify(p.animating)
        verify(p.busy)
        const start = p.rings.paints
        tryVerify(function() { return p.rings.paints > start + 5 }, 2000)
        p.vpnState = 2 // connected: still moving (the ripple)
        verify(p.animating)
        p.vpnState = 3 // disconnecting keeps it running, now turning
        verify(p.animating)
        verify(p.rings.busy)
        p.vpnState = 0
        verify(!p.animating)
        compare(p.rings.t, 0)
        wait(100)
        const stopped = p.rings.paints
        wait(500)
        compare(p.rings.paints, stopped)
    }

    function test_inertWhileItWouldDoNothing() {
        const p = createTemporaryObject(power, root, { vpnState: 3, actionable: false })
        mouseClick(p)
        compare(taps, 0)
        p.vpnState = 0
        p.actionable = true
        mouseClick(p)
        compare(taps, 1)
    }

    function test_pingChipMeasuresOnceAtATime() {
        const c = createTemporaryObject(chip, root, { value: "۱۲۰ ms", latencyClass: 1 })
        mouseClick(c)
        mouseClick(c) // meets a busy chip
        compare(c.measurements, 1)
        verify(c.busy)
        c.measuring = false
        mouseClick(c)
        compare(c.measurements, 2)
    }

    // Disconnected, the disc's rim is its 45 % brand-blue border over the
    // dark page, not the glow's white source showing through (#a1bcff).
    function test_theDisconnectedRimIsDark() {
        const page = createTemporaryObject(onPage, root)
        wait(100)
        const picture = grabImage(page)
        for (const [dx, dy] of [[74, 0], [-74, 0], [0, 74], [0, -74]]) {
            const rim = Qt.color(String(picture.pixel(115 + dx, 115 + dy)))
            verify(rim.r < 0.3, "rim at " + dx + "," + dy + " is " + rim)
            verify(rim.b > rim.r, "a blue rim")
        }
    }
}
