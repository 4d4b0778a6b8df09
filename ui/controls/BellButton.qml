import QtQuick
import Zorvik.Kit

// The news button: a ringing cyan bell while anything is unread. The
// screen opens the news on a press.
BadgeButton {
    objectName: "bellButton"
    text: "اعلان‌ها"
    count: KitBridge.unreadAnnouncements
    idleIcon: "notifications_none"
    activeIcon: "notifications_active"
}
