import QtQuick
import Zorvik.Kit
import Zorvik.Screens

// Shown instead of everything else while the version is below the minimum.
Backdrop {
    objectName: "downloadPage"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 380)
        spacing: 16

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/assets/images/logo_mark.png"
            height: 110
            width: 110
            fillMode: Image.PreserveAspectFit
            mipmap: true
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "بهروزرسانی لازم است"
            size: 22
            weight: Font.ExtraBold
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "این نسخه از اپ دیگر پشتیبانی نمیشود. لطفاً نسخهی جدید را نصب کنید."
            size: 14
            color: Theme.mutedText
            lineHeight: 1.6
        }
        Item { width: 1; height: 6 }
        Rectangle {
            id: button
            objectName: "downloadButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 280
            height: 54
            radius: 18
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.brandBlue }
                GradientStop { position: 1; color: Theme.brandCyan }
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                Text {
                    text: "download"
                    font.family: "Material Icons"
                    font.pixelSize: 20
                    color: Theme.onPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    text: "دریافت نسخهی جدید"
                    size: 16
                    weight: Font.Bold
                    color: Theme.onPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: App.openDownload()
            }
        }
    }
}
