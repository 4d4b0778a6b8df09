import QtQuick
import Zorvik.Kit

// The head row of a bottom sheet: a back button that closes it, the title
// centred, and an empty box at the far end that keeps it centred.
Item {
    id: header
    property string title
    signal back()

    implicitHeight: 48 + 16
    implicitWidth: 300

    Pressable {
        id: backButton
        objectName: "sheetBack"
        text: "بازگشت"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        circle: true
        onClicked: header.back()
        Rectangle {
            width: 48; height: 48; radius: 24
            color: Theme.raisedSurface
            // Back points to the start side: right, in a right-to-left layout.
            Icon { anchors.centerIn: parent; name: header.LayoutMirroring.enabled ? "arrow_forward" : "arrow_back" }
        }
    }
    AppText {
        objectName: "sheetTitle"
        anchors.left: backButton.right
        anchors.right: parent.right
        anchors.rightMargin: 12 + 48
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: header.title
        size: 18
        weight: Font.Bold
    }
}
