import QtQuick
import Zorvik.Kit

// The one text element of the client: Vazirmatn in the main-text colour.
// Sizes are given in the design's device-independent pixels; fractional
// sizes go through points, since pixel sizes are whole numbers.
Text {
    property real size: 14
    property int weight: Font.Normal
    // The line pitch as a multiple of the size, as the design gives it; 0 is
    // the font's own line spacing. (Qt's proportional line height would
    // multiply the font's spacing, 1.5625 em for Vazirmatn, instead.)
    property real lineHeightFactor: 0

    color: Theme.mainText
    font.family: "Vazirmatn"
    font.pointSize: size * 0.75
    font.weight: weight
    textFormat: Text.PlainText
    lineHeightMode: lineHeightFactor > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: lineHeightFactor > 0 ? Math.round(size * lineHeightFactor) : 1.0
}
