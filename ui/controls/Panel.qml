import QtQuick
import Zorvik.Kit

// The card nearly all content sits on: rounded 22, surface at 85 % or a
// gradient, a 1-pixel border. A card that is pressed (`actionable: true`
// and a `clicked` handler) is a button: ink, Space, Return, Enter, a
// 2.5-pixel cyan border while the keyboard holds the focus here. Otherwise
// it is inert itself, while the controls on it work as usual.
ButtonBase {
    id: panel
    actionable: false
    property real inset: 16
    // A gradient as [from, to] or [from, middle, to], from the bottom-left
    // corner to the top-right one; none paints the surface fill.
    property var gradientColors: null
    property color borderColor: Theme.outline
    // The fill, ink and border drawn into a texture once (for a card that
    // stays on screen while something near it animates).
    property bool layeredBackground: false
    default property alias content: holder.data

    padding: inset
    implicitWidth: holder.childrenRect.width + leftPadding + rightPadding
    implicitHeight: holder.childrenRect.height + topPadding + bottomPadding

    background: Item {
        layer.enabled: panel.layeredBackground
        Rectangle {
            anchors.fill: parent
            radius: 22
            visible: !panel.gradientColors
            color: Theme.cardFill
        }
        GradientBox {
            anchors.fill: parent
            visible: !!panel.gradientColors
            radius: 22
            // [from, to] or [from, middle, to], from the bottom-left corner.
            readonly property bool three: !!panel.gradientColors && panel.gradientColors.length === 3
            from: panel.gradientColors ? panel.gradientColors[0] : "transparent"
            to: panel.gradientColors ? panel.gradientColors[panel.gradientColors.length - 1] : "transparent"
            threeStops: three
            middle: three ? panel.gradientColors[1] : "transparent"
        }
        Rectangle {
            // Ink: a soft flash while pressed, inside the rounded shape.
            anchors.fill: parent
            radius: 22
            color: Theme.mainText
            opacity: panel.pressed && panel.live ? 0.08 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
        Rectangle {
            objectName: "panelBorder"
            anchors.fill: parent
            radius: 22
            color: "transparent"
            border.width: panel.focusShown ? 2.5 : 1
            border.color: panel.focusShown ? Theme.brandCyan : panel.borderColor
        }
    }
    Item { id: holder }
    contentItem: holder
}
