import QtQuick
import QtQuick.Shapes
import Zorvik.Kit

// A rounded box filled with a two-colour gradient that runs from the
// bottom-left corner to the top-right corner (physical corners: the same in
// a right-to-left layout).
Shape {
    id: box
    property real radius: 18
    property color from: Theme.brandBlue
    property color to: Theme.brandCyan
    // An optional third colour halfway.
    property color middle: "transparent"
    property bool threeStops: false
    readonly property real r: Math.min(radius, width / 2, height / 2)

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: 0; y1: box.height
            x2: box.width; y2: 0
            GradientStop { position: 0; color: box.from }
            GradientStop { position: 0.5; color: box.threeStops ? box.middle : Qt.rgba((box.from.r + box.to.r) / 2, (box.from.g + box.to.g) / 2, (box.from.b + box.to.b) / 2, (box.from.a + box.to.a) / 2) }
            GradientStop { position: 1; color: box.to }
        }
        startX: box.r; startY: 0
        PathLine { x: box.width - box.r; y: 0 }
        PathArc { x: box.width; y: box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.width; y: box.height - box.r }
        PathArc { x: box.width - box.r; y: box.height; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.r; y: box.height }
        PathArc { x: 0; y: box.height - box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: 0; y: box.r }
        PathArc { x: box.r; y: 0; radiusX: box.r; radiusY: box.r }
    }
}
