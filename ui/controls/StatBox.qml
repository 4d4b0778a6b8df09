import QtQuick
import Zorvik.Kit

// A statistic tile: the value in cyan over its label.
Rectangle {
    id: box
    property string value
    property string label
    implicitHeight: column.implicitHeight + 28
    implicitWidth: column.implicitWidth + 28
    radius: 18
    color: Theme.raisedSurface
    border.width: 1
    border.color: Theme.withAlpha(Theme.brandBlue, 0.4)
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 2
        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: box.value; size: 22; weight: Font.Black; color: Theme.brandCyan }
        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: box.label; size: 12.5; color: Theme.mutedText }
    }
}
