import QtQuick
import Zorvik.Kit

// One speed read-out: a tinted disc with the icon, the label, the value.
Panel {
    id: box
    property string iconName
    property string label
    property string value
    property color tone: Theme.brandCyan
    leftPadding: 14
    rightPadding: 14
    topPadding: 12
    bottomPadding: 12

    Row {
        // At the start side.
        anchors.left: parent.left
        spacing: 10
        Rectangle {
            width: 34; height: 34; radius: 17
            color: Theme.withAlpha(box.tone, 0.15)
            Icon { anchors.centerIn: parent; name: box.iconName; size: 19; color: box.tone }
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            // As wide as the wider of the two, so that both start at the
            // column's start.
            width: Math.max(label.implicitWidth, figure.implicitWidth)
            AppText { id: label; objectName: box.objectName + "Label"; width: texts.width; text: box.label; size: 12; color: Theme.mutedText }
            LatinText {
                id: figure
                objectName: box.objectName + "Value"
                width: texts.width
                horizontalAlignment: Text.AlignLeft
                value: box.value
                weight: Font.Bold
            }
        }
    }
}
