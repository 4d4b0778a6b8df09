import QtQuick
import Zorvik.Kit

// A value the user copies with one press: its label at the start, the value
// and a copy sign at the end.
Pressable {
    id: row
    property string label
    property string value
    // The amount: large and cyan.
    property bool big: false
    // A card number: left to right, spaced out.
    property bool leftToRight: false
    text: label + " " + value
    implicitHeight: Math.max(44, shown.implicitHeight + 12)
    ringRadius: 12

    AppText {
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: Theme.mutedText
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        LatinText {
            id: shown
            visible: row.leftToRight
            value: row.value
            size: row.big ? 21 : 17
            font.letterSpacing: 1.5
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            visible: !row.leftToRight
            text: row.value
            size: row.big ? 21 : 17
            weight: row.big ? Font.Black : Font.Normal
            color: row.big ? Theme.brandCyan : Theme.mainText
            anchors.verticalCenter: parent.verticalCenter
        }
        Icon { name: "content_copy"; size: 18; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
    }
}
