import QtQuick
import Qt5Compat.GraphicalEffects
import Zorvik.Kit

// The campaigns screen's card surface: rounded 24, a 1.3-pixel border, a
// soft glow of its colour at 16 %, a dark vertical gradient.
Item {
    id: box
    property color borderColor: "#223468"
    property color glowColor: Theme.brandBlue
    property real inset: 16
    default property alias content: holder.data
    implicitHeight: holder.childrenRect.height + 2 * inset

    RectangularGlow {
        anchors.fill: surface
        glowRadius: 12
        spread: 0.1
        cornerRadius: 24 + glowRadius
        color: Theme.withAlpha(box.glowColor, 0.16)
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 24
        border.width: 1.3
        border.color: box.borderColor
        gradient: Gradient {
            GradientStop { position: 0; color: "#101B3F" }
            GradientStop { position: 1; color: "#0C1533" }
        }
    }
    Item {
        id: holder
        x: box.inset
        y: box.inset
        width: box.width - 2 * box.inset
        height: childrenRect.height
    }
}
