import QtQuick
import Zorvik.Kit

// A server's latency: nothing, a measuring chip, or the value in its class
// colour ({kind, text, cls} from the servers model).
Item {
    id: label
    property var info: ({ kind: "none" })
    property color accent: Theme.brandCyan
    readonly property color tone: info.cls === Latency.Success ? Theme.success : (info.cls === Latency.Warning ? Theme.warning : Theme.danger)
    visible: info.kind !== "none"
    implicitWidth: info.kind === "measuring" ? 58 : (info.kind === "value" ? valueText.implicitWidth + 16 : 0)
    implicitHeight: 24
    width: implicitWidth
    height: implicitHeight

    PingLoading { visible: label.info.kind === "measuring"; tone: label.accent }
    Rectangle {
        visible: label.info.kind === "value"
        anchors.fill: parent
        radius: 10
        color: Theme.withAlpha(label.tone, 0.12)
        border.width: 1
        border.color: Theme.withAlpha(label.tone, 0.35)
        LatinText {
            id: valueText
            objectName: "latencyText"
            anchors.centerIn: parent
            value: (label.info.text || "")
            size: 12
            weight: Font.ExtraBold
            color: label.tone
        }
    }
}
