import QtQuick
import Zorvik.Kit

// The support button: an unread-chat bubble while a reply waits. The
// screen opens support on a press.
BadgeButton {
    objectName: "supportButton"
    text: "پشتیبانی"
    side: 48
    count: KitBridge.supportUnread
    idleIcon: "support_agent"
    activeIcon: "mark_unread_chat_alt"
}
