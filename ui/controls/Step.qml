import QtQuick
import Zorvik.Kit

// One numbered instruction: a gradient disc with the number, then the text.
Item {
    id: step
    property string number
    property string text
    implicitHeight: Math.max(24, body.implicitHeight) + 8
    GradientBox {
        id: disc
        width: 24; height: 24; radius: 12
        anchors.top: parent.top
        anchors.left: parent.left
        AppText { anchors.centerIn: parent; text: step.number; size: 12.5; weight: Font.ExtraBold; color: Theme.onPrimary }
    }
    AppText {
        id: body
        anchors.left: disc.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.top: parent.top
        text: step.text
        size: 13.5
        lineHeightFactor: 1.6
        wrapMode: Text.WordWrap
    }
}
