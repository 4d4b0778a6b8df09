import QtQuick
import Zorvik.Kit

// A Material icon by name.
Text {
    property string name
    property real size: 24
    text: name
    color: Theme.mainText
    font.family: "Material Icons"
    font.pixelSize: Math.round(size)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
