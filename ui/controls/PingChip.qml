import QtQuick
import Zorvik.Kit

// The latency chip: the class colour, "پینگ: " and the value; a spinner
// while measuring (busy then: presses ignored), a refresh icon otherwise.
Pressable {
    id: chip
    property string value: "..."
    // 0 danger, 1 success, 2 warning
    property int latencyClass: 0
    property bool measuring: false
    readonly property color tone: latencyClass === Latency.Success ? Theme.success : (latencyClass === Latency.Warning ? Theme.warning : Theme.danger)

    objectName: "pingChip"
    // Said by a screen reader: the figure, and what a press does.
    text: measuring ? "پینگ: در حال اندازه‌گیری" : "پینگ: " + value + "، برای اندازه‌گیری دوباره بزنید"
    busy: measuring
    ringRadius: height / 2
    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 14

    Rectangle {
        width: chip.implicitWidth
        height: chip.implicitHeight
        radius: height / 2
        color: Theme.withAlpha(chip.tone, chip.pressed ? 0.2 : 0.12)
        border.width: 1
        border.color: Theme.withAlpha(chip.tone, 0.45)
        Behavior on color { ColorAnimation { duration: 200 } }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 0
            Icon { name: "network_check"; size: 18; color: chip.tone; anchors.verticalCenter: parent.verticalCenter }
            Item { width: 6; height: 1 }
            AppText { text: "پینگ: "; size: 13; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
            LatinText {
                objectName: "pingValue"
                value: chip.value
                size: 14
                weight: Font.ExtraBold
                color: chip.tone
                anchors.verticalCenter: parent.verticalCenter
            }
            Item { width: 8; height: 1 }
            Item {
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                Spinner {
                    anchors.centerIn: parent
                    width: 14; height: 14
                    strokeWidth: 2
                    color: chip.tone
                    visible: chip.measuring
                }
                Icon {
                    anchors.centerIn: parent
                    visible: !chip.measuring
                    name: "refresh"
                    size: 16
                    color: Theme.withAlpha(chip.tone, 0.8)
                }
            }
        }
    }
}
