import QtQuick
import QtQuick.Templates as T
import Zorvik.Kit

// Turns any content into a keyboard-accessible button. Focusable, with the
// hand cursor, only when it has an action; Enter and Space activate; a
// cyan ring shows while, and only while, the keyboard moved the focus here.
T.AbstractButton {
    id: control
    property var tapAction: null
    property real ringRadius: 16
    property bool circle: false
    default property alias content: holder.data

    // What a screen reader says: `text` (never drawn here; the content
    // is the picture).
    Accessible.role: Accessible.Button
    Accessible.name: text
    enabled: tapAction !== null
    focusPolicy: tapAction !== null ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: enabled
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    onClicked: if (tapAction) tapAction()
    Keys.onReturnPressed: if (tapAction) tapAction()
    Keys.onEnterPressed: if (tapAction) tapAction()

    contentItem: Item { id: holder }
    background: null

    HoverHandler { cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        radius: control.circle ? Math.min(width, height) / 2 : control.ringRadius
        color: "transparent"
        border.width: 3
        border.color: Theme.brandCyan
        opacity: (control.activeFocus && KeyFocus.mode) ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
}
