import QtQuick
import Zorvik.Kit
import Zorvik.Screens

// A plain signed-in page standing in for the home screen until it lands.
Backdrop {
    objectName: "signedInPage"

    Column {
        anchors.centerIn: parent
        spacing: 14
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/assets/images/logo_mark.png"
            width: 120; height: 120
            fillMode: Image.PreserveAspectFit
            mipmap: true
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "خوش آمدید"
            size: 22
            weight: Font.ExtraBold
        }
        AppText {
            objectName: "signedInUser"
            anchors.horizontalCenter: parent.horizontalCenter
            // A Latin username inside Persian text keeps its own direction.
            text: "\u2066" + App.username + "\u2069"
            size: 16
            color: Theme.brandCyan
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "خروج از حساب"
            size: 14
            color: Theme.mutedText
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: App.signOut()
            }
        }
    }
}
