import QtQuick
import Zorvik.Kit

// A latency measurement under way: four bars lighting up one after the
// other, 1.1 s a round. The animation stops when the chip goes away.
Rectangle {
    id: chip
    property color tone: Theme.brandCyan
    property real t
    width: 58
    height: 24
    radius: 10
    color: Theme.withAlpha(tone, 0.08)
    border.width: 1
    border.color: Theme.withAlpha(tone, 0.25)

    NumberAnimation on t {
        from: 0; to: 1; duration: 1100
        loops: Animation.Infinite
        running: chip.visible
    }
    Row {
        anchors.centerIn: parent
        LayoutMirroring.enabled: false // bars run left to right
        spacing: 3
        Bar { index: 0; t: chip.t; tone: chip.tone }
        Bar { index: 1; t: chip.t; tone: chip.tone }
        Bar { index: 2; t: chip.t; tone: chip.tone }
        Bar { index: 3; t: chip.t; tone: chip.tone }
    }

    // One bar: lit in its part of the cycle, taller than the one before.
    component Bar: Rectangle {
        id: bar
        property int index
        property real t
        property color tone
        readonly property bool lit: bar.t >= 0.2 * bar.index && bar.t < 0.85
        anchors.bottom: parent ? parent.bottom : undefined
        width: 4
        height: 5 + 3 * bar.index
        radius: 1
        color: Theme.withAlpha(bar.tone, bar.lit ? 0.95 : 0.22)
        Behavior on color { ColorAnimation { duration: 160 } }
    }
}
