import QtQuick
import QtQuick.Window
import Zorvik.Kit

// A rounded box filled with a two-colour gradient that runs from the
// bottom-left corner to the top-right corner (physical corners: the same in
// a right-to-left layout). Painted once per size and colours by the
// gradient provider and drawn as a picture.
Image {
    id: box
    property real radius: 18
    property color from: Theme.brandBlue
    property color to: Theme.brandCyan
    // An optional third colour halfway.
    property color middle: "transparent"
    property bool threeStops: false
    readonly property color half: threeStops ? middle
                                             : Qt.rgba((from.r + to.r) / 2, (from.g + to.g) / 2, (from.b + to.b) / 2,
                                                       (from.a + to.a) / 2)

    function digits(c) { return String(c).substring(1) }

    // The corner from the size in the same expression, so that no request
    // is made with a corner left from an earlier size.
    source: visible && width > 0 && height > 0
            ? "image://gradient/" + width + "x" + height + "/" + Math.min(radius, width / 2, height / 2) + "/"
              + digits(from) + "/" + digits(half) + "/" + digits(to)
            : ""
    sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
    sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
    cache: true
}
