import QtQuick
import Zorvik.Kit

// The cyan ring of a control the keyboard moved the focus to, over the item
// it fills: shown while, and only while, `shown`.
Rectangle {
    property bool shown: false
    objectName: "focusRing"
    color: "transparent"
    border.width: 3
    border.color: Theme.brandCyan
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
}
