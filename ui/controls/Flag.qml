import QtQuick
import Zorvik.Kit

// A circular country flag, or a globe when the code is not a two-letter
// country ("XX", empty, longer).
Rectangle {
    id: flag
    property string code
    property real diameter: 28
    readonly property bool known: code.length === 2 && code.toUpperCase() !== "XX"

    width: diameter
    height: diameter
    radius: diameter / 2
    color: Theme.raisedSurface
    border.width: 1.5
    border.color: Theme.outline
    clip: true

    Image {
        objectName: "flagPicture"
        anchors.fill: parent
        visible: flag.known
        source: flag.known ? "image://flags/" + flag.code.toLowerCase() : ""
        sourceSize.width: flag.diameter * 2
        sourceSize.height: flag.diameter * 2
        smooth: true
    }
    Text {
        objectName: "globe"
        anchors.centerIn: parent
        visible: !flag.known
        text: "public"
        font.family: "Material Icons"
        font.pixelSize: flag.diameter * 0.6
        color: Theme.brandCyan
    }
}
