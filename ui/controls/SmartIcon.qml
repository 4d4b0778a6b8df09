import QtQuick
import Zorvik.Kit

// The icon of the automatic server choice: a bolt on the brand gradient, or
// a bulb on the fanous one.
Item {
    id: icon
    property real diameter: 40
    property bool fanous: false
    width: diameter
    height: diameter

    GradientBox {
        anchors.fill: parent
        radius: icon.diameter / 2
        from: icon.fanous ? Theme.fanousOrange : Theme.brandBlue
        to: icon.fanous ? Theme.fanousAmber : Theme.brandCyan
    }
    Icon {
        objectName: "smartGlyph"
        anchors.centerIn: parent
        name: icon.fanous ? "lightbulb" : "bolt"
        size: icon.diameter * 0.6
        color: Theme.onPrimary
    }
}
