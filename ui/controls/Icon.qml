import QtQuick
import Zorvik.Kit

// A Material icon by name. Icons that point along the reading direction
// ("send") are mirrored in right to left, as Material's guidance asks.
Text {
    id: icon
    property string name
    property real size: 24
    readonly property bool mirrored: LayoutMirroring.enabled && (name === "send" || name === "send_to_mobile")
    text: name
    color: Theme.mainText
    font.family: "Material Icons"
    font.pixelSize: Math.round(size)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    transform: Scale { origin.x: icon.width / 2; xScale: icon.mirrored ? -1 : 1 }
}
