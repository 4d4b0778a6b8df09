import QtQuick
import Zorvik.Kit

// Turns any content into a keyboard-accessible button: focusable, with the
// hand cursor, while it acts; Space, Return and Enter click; a cyan ring
// shows while, and only while, the keyboard moved the focus here.
ButtonBase {
    id: control
    property real ringRadius: 16
    property bool circle: false
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item { id: holder }
    contentItem: holder
    background: null

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        radius: control.circle ? Math.min(width, height) / 2 : control.ringRadius
        color: "transparent"
        border.width: 3
        border.color: Theme.brandCyan
        opacity: control.focusShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
}
