import QtQuick
import Zorvik.Kit

// Turns any content into a keyboard-accessible button: focusable, with the
// hand cursor, while it acts; Space, Return and Enter click; a cyan ring
// shows while, and only while, the keyboard moved the focus here.
ButtonBase {
    id: control
    property real ringRadius: 16
    property bool circle: false
    // False where the control's look draws the ring itself (a look drawn
    // apart, above a flattened screen, would cover this one).
    property bool ownRing: true
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item { id: holder }
    contentItem: holder
    background: null

    FocusRing {
        anchors.fill: parent
        radius: control.circle ? Math.min(width, height) / 2 : control.ringRadius
        shown: control.focusShown && control.ownRing
    }
}
