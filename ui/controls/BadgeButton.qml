import QtQuick
import Zorvik.Kit

// A square header button with an icon that lights up, and the unread badge
// over its top-end corner.
Pressable {
    id: button
    property real side: 48
    property int count: 0
    property string idleIcon
    property string activeIcon
    property color idleColor: Theme.mainText

    width: side
    height: side
    // The ring is drawn here, under the badge (the button's own would be
    // drawn over everything it holds).
    ownRing: false

    Rectangle {
        width: button.side
        height: button.side
        radius: 16
        color: button.pressed ? Theme.raisedSurface : Theme.surface
        border.width: 1
        border.color: Theme.outline
        Behavior on color { ColorAnimation { duration: 200 } }
        Icon {
            objectName: "badgeIcon"
            anchors.centerIn: parent
            size: 24
            name: button.count >= 1 ? button.activeIcon : button.idleIcon
            color: button.count >= 1 ? Theme.brandCyan : button.idleColor
        }
    }
    FocusRing {
        width: button.side
        height: button.side
        radius: 16
        shown: button.focusShown
        z: 1
    }
    UnreadBadge {
        objectName: "badge"
        textName: button.objectName + "Count"
        count: button.count
        // Top-end corner, 4 pixels outside on both sides; the end side is
        // the left in a right-to-left layout.
        y: -4
        x: button.LayoutMirroring.enabled ? -4 : button.side - width + 4
        z: 2
    }
}
