import QtQuick
import Zorvik.Kit

// A note: the amber information sign, then the text in small grey type.
Item {
    id: note
    property string text
    implicitHeight: Math.max(20, body.implicitHeight)
    Icon {
        id: sign
        anchors.left: parent.left
        anchors.top: parent.top
        name: "info"
        size: 18
        color: Theme.warning
    }
    AppText {
        id: body
        anchors.left: sign.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        text: note.text
        size: 12.5
        lineHeightFactor: 1.6
        wrapMode: Text.WordWrap
        color: Theme.mutedText
    }
}
