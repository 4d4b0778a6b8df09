import QtQuick
import Zorvik.Kit
import Zorvik.Screens

// Shown instead of everything else when the file that keeps the client to
// one a user can be neither read nor replaced (it belongs to another user,
// or it is not a file): nothing else is started.
Backdrop {
    id: page
    objectName: "lockBlockedPage"

    Component.onCompleted: closeButton.forceActiveFocus()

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
            text: "برنامه باز نمی‌شود"
            size: 22
            weight: Font.ExtraBold
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "فایل قفل برنامه خوانده یا جایگزین نمی‌شود؛ شاید متعلق به کاربر دیگری باشد. این فایل را پاک کنید و برنامه را دوباره باز کنید:"
            size: 14
            color: Theme.mutedText
            lineHeightFactor: 1.6
        }
        LatinText {
            objectName: "lockFilePath"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            value: App.lockFile
            size: 13
        }
        Item { width: 1; height: 6 }
        GhostButton {
            id: closeButton
            objectName: "closeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 280
            label: "بستن"
            iconName: "close"
            onClicked: page.Window.window.close()
        }
    }
}
