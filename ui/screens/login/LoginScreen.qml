import QtQuick
import QtQuick.Controls
import Zorvik.Kit
import Zorvik.Models

// Sign-in and registration on one form, chosen by two tabs. Success stores
// the token and the routing shows the home screen on its own.
Backdrop {
    id: screen
    objectName: "loginScreen"

    LoginModel {
        id: form
        onToast: (text, error) => Toasts.show(text, error)
        onFinished: if (screen.StackView.view && screen.StackView.index > 0) screen.StackView.view.pop()
    }

    Flickable {
        id: scroll
        // The control Tab brings stays in view.
        readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: scroll }
        anchors.fill: parent
        contentHeight: Math.max(column.implicitHeight + 48, height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(scroll.width - 40, 420)
            x: (scroll.width - width) / 2
            y: Math.max(24, (scroll.height - implicitHeight) / 2)
            spacing: 0

            Item {
                width: parent.width
                height: 44
                BellButton {
                    side: 44
                    // The top end: left, in the mirrored layout.
                    anchors.right: parent.right
                    onClicked: Navigator.open("announcements")
                }
            }
            LogoMark {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 120
            }
            Item { width: 1; height: 10 }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Zorvik VPN"
                size: 26
                weight: Font.ExtraBold
            }
            Item { width: 1; height: 4 }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "سریع، پایدار و بدون محدودیت حجم"
                color: Theme.mutedText
                size: 14
            }
            Item { width: 1; height: 24 }

            // The two tabs.
            Rectangle {
                width: parent.width
                height: 52
                radius: 18
                color: Theme.surface
                border.width: 1
                border.color: Theme.outline
                Item {
                    // The highlight slides to the chosen tab (the gradient
                    // alone: a rectangle behind it showed at its rim).
                    objectName: "tabHighlight"
                    y: 4
                    width: (parent.width - 8) / 2
                    height: parent.height - 8
                    x: form.registering ? 4 : parent.width / 2
                    Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                    GradientBox { anchors.fill: parent; radius: 14 }
                }
                Row {
                    anchors.fill: parent
                    anchors.margins: 4
                    Repeater {
                        model: [{ label: "ورود", reg: false, name: "signInTab" },
                                { label: "ثبت‌نام", reg: true, name: "registerTab" }]
                        Pressable {
                            id: tab
                            required property var modelData
                            objectName: modelData.name
                            text: modelData.label
                            width: (parent.width) / 2
                            height: 44
                            ringRadius: 14
                            onClicked: form.registering = tab.modelData.reg
                            AppText {
                                width: (column.width - 8) / 2
                                height: 44
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: tab.modelData.label
                                weight: Font.Bold
                                color: form.registering === tab.modelData.reg ? Theme.onPrimary : Theme.mutedText
                                Behavior on color { ColorAnimation { duration: 200 } }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 18 }

            Rectangle {
                objectName: "giftNotice"
                visible: form.registering
                width: parent.width
                height: visible ? gift.implicitHeight + 24 : 0
                radius: 16
                color: Theme.withAlpha(Theme.success, 0.12)
                border.width: 1
                border.color: Theme.withAlpha(Theme.success, 0.4)
                Row {
                    id: gift
                    anchors.verticalCenter: parent.verticalCenter
                    x: 14
                    width: parent.width - 28
                    spacing: 10
                    Icon { name: "card_giftcard"; size: 22; color: Theme.success; anchors.verticalCenter: parent.verticalCenter }
                    AppText {
                        width: parent.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        text: "بعد از ثبت‌نام ۱ روز اشتراک رایگان هدیه می‌گیرید."
                        wrapMode: Text.WordWrap
                        size: 13.5
                    }
                }
            }
            Item { width: 1; height: form.registering ? 14 : 0 }

            Field {
                id: usernameField
                objectName: "usernameField"
                width: parent.width
                hint: "نام کاربری"
                leftToRight: true
                maximumLength: 20
                filter: text => Filters.username(text)
                errorText: form.usernameError
                onTextChanged: form.username = text
                onAccepted: passwordField.input.forceActiveFocus()
            }
            Item { width: 1; height: 12 }
            Field {
                id: passwordField
                objectName: "passwordField"
                width: parent.width
                hint: "رمز عبور"
                leftToRight: true
                secret: true
                revealed: form.showPassword
                showEye: true
                errorText: form.passwordError
                onEyeToggled: form.showPassword = !form.showPassword
                onTextChanged: form.password = text
                onAccepted: form.passwordEntered()
            }
            Item { width: 1; height: form.registering ? 12 : 0 }
            Field {
                id: repeatField
                objectName: "repeatField"
                visible: form.registering
                width: parent.width
                hint: "تکرار رمز عبور"
                leftToRight: true
                secret: true
                revealed: form.showPassword
                errorText: form.repeatError
                onTextChanged: form.repeat = text
                onAccepted: form.submit()
            }
            Item { width: 1; height: form.registering ? 12 : 0 }
            Field {
                id: referrerField
                objectName: "referrerField"
                visible: form.registering
                width: parent.width
                hint: "کد معرف (اختیاری)"
                leftToRight: true
                maximumLength: 12
                filter: text => Filters.referrer(text)
                input.inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhPreferUppercase
                onTextChanged: form.referrer = text
                onAccepted: form.submit()
            }
            Item { width: 1; height: 22 }
            BrandButton {
                objectName: "submitButton"
                width: parent.width
                label: form.submitLabel
                loading: form.busy
                onClicked: form.submit()
            }
            Item { width: 1; height: 10 }
            TextLink {
                objectName: "forgotLink"
                visible: !form.registering
                anchors.horizontalCenter: parent.horizontalCenter
                label: "رمز را فراموش کرده‌ام"
                onClicked: Navigator.open("forgotPassword", { initialUsername: form.recoveryUsername() })
            }
            TextLink {
                objectName: "supportLink"
                anchors.horizontalCenter: parent.horizontalCenter
                label: "پشتیبانی"
                iconName: "support_agent"
                tint: Theme.mutedText
                onClicked: form.openSupport()
            }
        }
    }
}
