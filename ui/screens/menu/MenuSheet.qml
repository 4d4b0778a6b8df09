import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Zorvik.Kit
import Zorvik.Models

// The account menu: who is signed in, the subscription, and the account
// actions, with the sign-out, password and TV dialogs.
BottomSheet {
    id: sheet
    objectName: "menuSheet"
    height: Math.min(parent ? parent.height - 24 : 800, content.implicitHeight + 16)

    MenuModel {
        id: menu
        onToast: (text, error) => Toasts.show(text, error)
        onCloseRequested: sheet.close()
        onAnnouncementsRequested: Navigator.open("announcements")
        onSignOutAsked: signOutDialog.open()
        onPasswordAsked: { passwordDialog.forgot = false; passwordDialog.open() }
        onTvAsked: tvDialog.open()
        onPasswordSaved: passwordDialog.close()
        onTvApproved: tvDialog.close()
    }


    Flickable {
        id: menuScroll
        // The control Tab brings stays in view.
        readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: menuScroll }
        anchors.fill: parent
        LayoutMirroring.enabled: KitBridge.rightToLeft
        LayoutMirroring.childrenInherit: true
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: parent.width
            Item {
                width: parent.width
                height: 16
                Rectangle { anchors.centerIn: parent; width: 44; height: 4; radius: 2; color: Theme.outline }
            }
            SheetHeader { width: parent.width; title: "حساب کاربری"; onBack: sheet.close() }
            Column {
                x: 16
                width: parent.width - 32
                spacing: 10

                Panel {
                    width: parent.width
                    Item {
                        width: parent.width
                        height: 52
                        Rectangle {
                            id: avatar
                            anchors.left: parent.left
                            width: 52; height: 52; radius: 26
                            color: Theme.raisedSurface
                            border.width: 1
                            border.color: Theme.outline
                            Icon { anchors.centerIn: parent; name: "person"; size: 28; color: Theme.brandCyan }
                        }
                        Column {
                            anchors.left: avatar.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            LatinText { objectName: "menuUsername"; width: parent.width; horizontalAlignment: Text.AlignLeft; value: menu.username; size: 17; weight: Font.ExtraBold }
                            AppText {
                                objectName: "menuStatus"
                                width: parent.width
                                elide: Text.ElideRight
                                text: menu.statusLine
                                size: 12.5
                                color: menu.statusAlert ? Theme.danger : Theme.brandCyan
                            }
                        }
                    }
                }
                BrandButton {
                    objectName: "menuPrimary"
                    width: parent.width
                    label: menu.primaryLabel
                    iconName: "workspace_premium"
                    onClicked: menu.openBuy()
                }
                Repeater {
                    model: menu.items
                    Panel {
                        actionable: true
                        id: item
                        required property var model
                        readonly property color tone: item.model.tone === "amber" ? Theme.fanousAmber
                                                      : item.model.tone === "cyan" ? Theme.brandCyan
                                                      : item.model.tone === "danger" ? Theme.danger : Theme.mainText
                        readonly property bool isSwitch: item.model.key === "bypass"
                        objectName: "menu_" + item.model.key
                        text: item.model.title
                        width: parent.width
                        inset: 14
                        onClicked: menu.activate(item.model.key)
                        Item {
                            width: parent.width
                            height: Math.max(40, texts.implicitHeight)
                            Icon {
                                id: icon
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                name: ({ news: "campaign", campaigns: "emoji_events", referral: "group_add", tv: "tv",
                                         support: "support_agent", bypass: "alt_route", password: "password",
                                         telegram: "send", update: "system_update", signout: "logout" })[item.model.key] || "circle"
                                color: item.model.tone === "default" ? Theme.brandCyan : item.tone
                            }
                            Column {
                                id: texts
                                anchors.left: icon.right
                                anchors.leftMargin: 12
                                anchors.right: end.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                AppText { width: parent.width; text: item.model.title; weight: Font.Bold; color: item.tone; elide: Text.ElideRight }
                                AppText {
                                    objectName: "menuSubtitle_" + item.model.key
                                    visible: item.model.subtitle !== ""
                                    width: parent.width
                                    wrapMode: Text.WordWrap
                                    text: item.model.subtitle
                                    size: 12.5
                                    color: Theme.mutedText
                                }
                            }
                            Item {
                                id: end
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: item.isSwitch ? 48 : 24
                                height: 28
                                Icon { visible: !item.isSwitch; anchors.centerIn: parent; name: "chevron_left"; color: Theme.mutedText }
                                T.Switch {
                                    id: toggle
                                    objectName: "bypassSwitch"
                                    visible: item.isSwitch
                                    anchors.fill: parent
                                    // The row is the keyboard's stop (its ring,
                                    // Enter and Space toggle); the switch is for
                                    // the mouse only.
                                    focusPolicy: Qt.NoFocus
                                    checked: menu.bypassIran
                                    onToggled: menu.setBypass(checked)
                                    indicator: Rectangle {
                                        width: 48; height: 28; radius: 14
                                        color: toggle.checked ? Theme.brandBlue : Theme.raisedSurface
                                        border.width: 1
                                        border.color: Theme.outline
                                        Rectangle {
                                            width: 22; height: 22; radius: 11
                                            y: 3
                                            // On sits at the end of the track (left, right to left).
                                            x: toggle.checked ? 3 : parent.width - width - 3
                                            color: toggle.checked ? Theme.onPrimary : Theme.mutedText
                                            Behavior on x { NumberAnimation { duration: 150 } }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                AppText {
                    objectName: "menuFooter"
                    anchors.horizontalCenter: parent.horizontalCenter
                    topPadding: 4
                    bottomPadding: 16
                    text: menu.footer
                    size: 12
                    color: Theme.mutedText
                }
            }
        }
    }

    DialogFrame {
        id: signOutDialog
        objectName: "signOutDialog"
        // The keyboard starts on the safe answer.
        onOpened: signOutCancel.forceActiveFocus()
        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: "خروج از حساب"; size: 19; weight: Font.ExtraBold }
        AppText { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap; color: Theme.mutedText; text: "می‌خواهید از حساب خود خارج شوید؟" }
        Item { width: 1; height: 6 }
        Row {
            width: parent.width
            spacing: 10
            GhostButton {
                id: signOutCancel
                objectName: "signOutCancel"
                width: (parent.width - 10) / 2
                label: "انصراف"
                onClicked: signOutDialog.close()
            }
            GhostButton {
                objectName: "signOutConfirm"
                width: (parent.width - 10) / 2
                label: "خروج"
                tint: Theme.danger
                onClicked: { signOutDialog.close(); menu.confirmSignOut() }
            }
        }
    }

    DialogFrame {
        id: passwordDialog
        objectName: "passwordDialog"
        property bool forgot: false
        onAboutToShow: { current.text = ""; next.text = "" }
        // Typing can start at once: the first field that is shown.
        onOpened: (forgot ? next : current).input.forceActiveFocus()
        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: "تغییر رمز عبور"; size: 19; weight: Font.ExtraBold }
        Field {
            id: current
            objectName: "currentPasswordField"
            visible: !passwordDialog.forgot
            width: parent.width
            hint: "رمز فعلی"
            leftToRight: true
            secret: true
        }
        TextLink {
            objectName: "forgotCurrentLink"
            visible: !passwordDialog.forgot
            anchors.left: parent.left
            label: "رمز فعلی را فراموش کرده‌ام"
            onClicked: passwordDialog.forgot = true
        }
        AppText {
            visible: passwordDialog.forgot
            width: parent.width
            wrapMode: Text.WordWrap
            color: Theme.mutedText
            size: 13
            text: "چون روی این دستگاه وارد حسابتان هستید، رمز فعلی لازم نیست. بعد از ذخیره، دستگاه‌های دیگر از حساب خارج می‌شوند."
        }
        Field {
            id: next
            objectName: "newPasswordField"
            width: parent.width
            hint: "رمز جدید (حداقل ۶ کاراکتر)"
            leftToRight: true
            secret: true
        }
        Row {
            width: parent.width
            spacing: 10
            GhostButton { width: (parent.width - 10) / 2; label: "انصراف"; onClicked: { passwordDialog.close() } }
            BrandButton {
                objectName: "savePasswordButton"
                width: (parent.width - 10) / 2
                label: "ذخیره"
                loading: menu.busy
                onClicked: menu.startSavePassword(passwordDialog.forgot, current.text, next.text)
            }
        }
    }

    DialogFrame {
        id: tvDialog
        objectName: "tvDialog"
        onAboutToShow: code.text = ""
        onOpened: code.input.forceActiveFocus()
        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: "ورود به تلویزیون"; size: 19; weight: Font.ExtraBold }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.mutedText
            text: "برنامه را روی تلویزیون باز کنید و کد ۶ رقمی روی صفحه را اینجا وارد کنید."
        }
        Field {
            id: code
            objectName: "tvCodeField"
            width: parent.width
            hint: "------"
            placeholder: true
            leftToRight: true
            centred: true
            textSize: 22
            letterSpacing: 8
            maximumLength: 6
            filter: text => Filters.digits(text)
            input.inputMethodHints: Qt.ImhDigitsOnly
            onAccepted: menu.startApproveTv(code.text)
        }
        Row {
            width: parent.width
            spacing: 10
            GhostButton { width: (parent.width - 10) / 2; label: "انصراف"; onClicked: { tvDialog.close() } }
            BrandButton {
                objectName: "tvConfirmButton"
                width: (parent.width - 10) / 2
                label: menu.busy ? "..." : "ورود تلویزیون"
                busy: menu.busy
                spins: false
                onClicked: menu.startApproveTv(code.text)
            }
        }
    }
}
