import QtQuick
import QtQuick.Shapes
import Zorvik.Kit

// A circular progress indicator: a turning three-quarter arc.
Item {
    id: spinner
    property color color: Theme.onPrimary
    property real strokeWidth: 2.4
    property bool running: visible
    implicitWidth: 24
    implicitHeight: 24

    Shape {
        anchors.fill: parent
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 900
            loops: Animation.Infinite
            running: spinner.running
        }
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.width / 2; centerY: spinner.height / 2
                radiusX: spinner.width / 2 - spinner.strokeWidth; radiusY: radiusX
                startAngle: 0; sweepAngle: 270
            }
        }
    }
}
