import QtQuick
import QtQuick.Controls
import Zorvik.Kit
import Zorvik.Screens

// A plain sign-in form standing in for the login screen until it lands.
Backdrop {
    objectName: "signedOutPage"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 14

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/assets/images/logo_mark.png"
            width: 96; height: 96
            fillMode: Image.PreserveAspectFit
            mipmap: true
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "ورود به حساب"
            size: 20
            weight: Font.ExtraBold
        }
        TextField {
            id: username
            objectName: "username"
            width: parent.width
            placeholderText: "نام کاربری"
            font.family: "Vazirmatn"
            horizontalAlignment: TextInput.AlignLeft
            LayoutMirroring.enabled: false
            color: Theme.mainText
            placeholderTextColor: Theme.mutedText
            background: Rectangle { radius: 16; color: Theme.surface; border.color: username.activeFocus ? Theme.brandCyan : Theme.outline }
            padding: 16
        }
        TextField {
            id: password
            objectName: "password"
            width: parent.width
            placeholderText: "رمز عبور"
            echoMode: TextInput.Password
            font.family: "Vazirmatn"
            horizontalAlignment: TextInput.AlignLeft
            LayoutMirroring.enabled: false
            color: Theme.mainText
            placeholderTextColor: Theme.mutedText
            background: Rectangle { radius: 16; color: Theme.surface; border.color: password.activeFocus ? Theme.brandCyan : Theme.outline }
            padding: 16
            onAccepted: App.signIn(username.text, password.text)
        }
        AppText {
            width: parent.width
            visible: App.lastError !== ""
            text: App.lastError
            color: Theme.danger
            size: 13
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        BrandButton {
            objectName: "signInButton"
            width: parent.width
            label: "ورود"
            loading: App.busy
            tapAction: function() { App.signIn(username.text, password.text) }
        }
    }
}
