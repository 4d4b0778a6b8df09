import QtQuick
import QtQuick.Controls
import Zorvik.Kit
import Zorvik.Models

// Password recovery: a 6-digit code from the Telegram bot, then the new
// password, which also signs in.
Backdrop {
    id: screen
    objectName: "forgotPasswordScreen"
    property string initialUsername: ""
    // Escape leaves the screen, as the back button does (also from a field).
    focus: true
    Keys.onEscapePressed: Navigator.back()

    ForgotPasswordModel {
        id: form
        Component.onCompleted: username = screen.initialUsername
        onToast: (text, error) => Toasts.show(text, error)
        onNoTelegram: message => { noTelegramDialog.message = message; noTelegramDialog.open() }
        onDone: Navigator.home()
    }

    TopBar {
        id: bar
        title: "بازیابی رمز عبور"
        onBack: Navigator.back()
    }

    Flickable {
        id: scroll
        // The control Tab brings stays in view.
        readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: scroll }
        anchors.fill: parent
        anchors.topMargin: bar.height
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(scroll.width - 40, 420)
            x: (scroll.width - width) / 2
            y: 16
            spacing: 14

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "lock_reset"
                size: 64
                color: Theme.brandCyan
            }
            AppText {
                objectName: "explanation"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: form.explanation
                color: Theme.mutedText
                size: 14
                lineHeightFactor: 1.5
            }
            Field {
                id: usernameField
                objectName: "usernameField"
                width: parent.width
                hint: "نام کاربری"
                leftToRight: true
                maximumLength: 20
                filter: text => Filters.username(text)
                text: screen.initialUsername
                input.enabled: !form.codeSent
                opacity: form.codeSent ? 0.6 : 1
                onTextChanged: form.username = text
                onAccepted: form.primary()
            }
            Field {
                id: codeField
                objectName: "codeField"
                visible: form.codeSent
                width: parent.width
                hint: "کد ۶ رقمی"
                leftToRight: true
                centred: true
                textSize: 22
                letterSpacing: 8
                maximumLength: 6
                filter: text => Filters.digits(text)
                input.inputMethodHints: Qt.ImhDigitsOnly
                onTextChanged: form.code = text
                onAccepted: newPasswordField.input.forceActiveFocus()
            }
            Field {
                id: newPasswordField
                objectName: "newPasswordField"
                visible: form.codeSent
                width: parent.width
                hint: "رمز جدید (حداقل ۶ کاراکتر)"
                leftToRight: true
                secret: true
                revealed: form.showPassword
                showEye: true
                onEyeToggled: form.showPassword = !form.showPassword
                onTextChanged: form.newPassword = text
                onAccepted: repeatField.input.forceActiveFocus()
            }
            Field {
                id: repeatField
                objectName: "repeatField"
                visible: form.codeSent
                width: parent.width
                hint: "تکرار رمز جدید"
                leftToRight: true
                secret: true
                revealed: form.showPassword
                onTextChanged: form.repeat = text
                onAccepted: form.reset()
            }
            Item { width: 1; height: 4 }
            BrandButton {
                objectName: "primaryButton"
                width: parent.width
                label: form.primaryLabel
                loading: form.busy
                onClicked: form.primary()
            }
            TextLink {
                objectName: "resendLink"
                visible: form.codeSent
                anchors.horizontalCenter: parent.horizontalCenter
                label: "کد نیامد؟ ارسال دوباره"
                busy: form.busy
                onClicked: form.sendCode()
            }
            TextLink {
                objectName: "telegramSupportLink"
                anchors.horizontalCenter: parent.horizontalCenter
                label: "تلگرامم به حساب وصل نیست — پشتیبانی"
                iconName: "support_agent"
                tint: Theme.mutedText
                onClicked: form.openSupportTelegram()
            }
        }
    }

    DialogFrame {
        id: noTelegramDialog
        objectName: "noTelegramDialog"
        property string message
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "ارسال کد ممکن نیست"
            size: 18
            weight: Font.ExtraBold
        }
        AppText {
            objectName: "noTelegramMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: noTelegramDialog.message
            color: Theme.mutedText
            lineHeightFactor: 1.5
        }
        Item { width: 1; height: 6 }
        BrandButton {
            objectName: "dialogSupportButton"
            width: parent.width
            label: "پیام به پشتیبانی"
            iconName: "send"
            onClicked: { noTelegramDialog.close(); form.openSupportTelegram() }
        }
        GhostButton {
            objectName: "dialogCloseButton"
            width: parent.width
            label: "بستن"
            onClicked: noTelegramDialog.close()
        }
    }
}
