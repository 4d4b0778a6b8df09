import QtQuick
import QtQuick.Templates as T
import Zorvik.Kit

// The card nearly all content sits on: rounded 22, surface at 85 % or a
// gradient, a 1-pixel border. With a tap action it is a button (ink, Enter,
// Space, a 2.5-pixel cyan border while the keyboard holds the focus here);
// without one it is inert itself, while the controls on it work as usual
// (it is never disabled: a disabled item disables everything on it).
T.AbstractButton {
    id: panel
    property var tapAction: null
    property real inset: 16
    // A gradient as [from, to] or [from, middle, to], from the bottom-left
    // corner to the top-right one; none paints the surface fill.
    property var gradientColors: null
    property color borderColor: Theme.outline
    default property alias content: holder.data
    readonly property bool focusShown: activeFocus && KeyFocus.mode

    readonly property bool tappable: tapAction !== null
    // What a screen reader says for a tappable card: `text` (never drawn).
    Accessible.role: tappable ? Accessible.Button : Accessible.Pane
    Accessible.name: text
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: tappable
    padding: inset
    implicitWidth: holder.childrenRect.width + leftPadding + rightPadding
    implicitHeight: holder.childrenRect.height + topPadding + bottomPadding
    onClicked: if (tapAction) tapAction()
    Keys.onReturnPressed: if (tapAction) tapAction()
    Keys.onEnterPressed: if (tapAction) tapAction()

    HoverHandler { cursorShape: panel.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor }

    background: Item {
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
            opacity: panel.pressed && panel.tappable ? 0.08 : 0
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
    contentItem: Item { id: holder }
}
