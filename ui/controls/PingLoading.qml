import QtQuick
import Zorvik.Kit

// A latency measurement under way: four bars lighting up one after the
// other, 1.1 s a round. The animation stops when the chip goes away.
Rectangle {
    id: chip
    property color tone: Theme.brandCyan
    property real t: 0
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
        Repeater {
            model: 4
            Rectangle {
                required property int index
                readonly property bool lit: chip.t >= 0.2 * index && chip.t < 0.85
                anchors.bottom: parent.bottom
                width: 4
                height: 5 + 3 * index
                radius: 1
                color: Theme.withAlpha(chip.tone, lit ? 0.95 : 0.22)
                Behavior on color { ColorAnimation { duration: 160 } }
            }
        }
    }
}
