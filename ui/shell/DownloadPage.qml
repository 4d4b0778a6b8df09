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

        LogoMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 110
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "به‌روزرسانی لازم است"
            size: 22
            weight: Font.ExtraBold
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "این نسخه از اپ دیگر پشتیبانی نمی‌شود. لطفاً نسخه‌ی جدید را نصب کنید."
            size: 14
            color: Theme.mutedText
            lineHeightFactor: 1.6
        }
        Item { width: 1; height: 6 }
        BrandButton {
            objectName: "downloadButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 280
            label: "دریافت نسخه‌ی جدید"
            iconName: "download"
            onClicked: App.openDownload()
        }
    }
}
