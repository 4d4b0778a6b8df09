import QtQuick
import Zorvik.Kit

// A text button: an optional icon and a label in brand cyan.
Pressable {
    id: link
    property string label
    text: label
    property string iconName: ""
    property color tint: Theme.brandCyan

    ringRadius: 12
    opacity: busy ? 0.45 : 1
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 40

    Row {
        id: row
        x: 12
        height: 40
        spacing: 6
        Icon {
            visible: link.iconName !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: link.iconName
            size: 18
            color: link.tint
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: link.label
            color: link.tint
            weight: Font.DemiBold
        }
    }
}
