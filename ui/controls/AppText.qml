import QtQuick
import Zorvik.Kit

// The one text element of the client: Vazirmatn in the main-text colour.
// Sizes are given in the design's device-independent pixels; fractional
// sizes go through points, since pixel sizes are whole numbers.
Text {
    property real size: 14
    property int weight: Font.Normal

    color: Theme.mainText
    font.family: "Vazirmatn"
    font.pointSize: size * 0.75
    font.weight: weight
    textFormat: Text.PlainText
}
