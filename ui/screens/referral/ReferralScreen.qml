import QtQuick
import Zorvik.Kit
import Zorvik.Models

// The invitation programme: the user's code and invitation, what it has
// brought so far, how it works, and the inviter's code while it may still
// be given. The logic is ReferralModel's.
Backdrop {
    id: screen
    objectName: "referralScreen"
    focus: true
    Keys.onEscapePressed: Navigator.back()

    ReferralModel {
        id: referral
        onToast: (text, error) => Toasts.show(text, error)
        Component.onCompleted: load()
    }

    TopBar {
        id: bar
        title: "معرفی به دوستان"
        onBack: Navigator.back()
    }

    Flickable {
        id: scroll
        // The control Tab brings stays in view.
        readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: scroll }
        objectName: "referralScroll"
        anchors.fill: parent
        anchors.topMargin: bar.height
        contentHeight: column.implicitHeight + 48
        // It can always be pulled down to load again.
        boundsBehavior: Flickable.DragAndOvershootBounds
        onDragEnded: if (contentY < -70) referral.load()
        clip: true

        Column {
            id: column
            // (A column does not mirror: what is narrower than it is
            // anchored to its start, which the layout mirrors.)
            width: Math.min(scroll.width - 36, 560)
            x: (scroll.width - width) / 2
            y: 8
            spacing: 14

            Item {
                visible: referral.body === ReferralModel.Loading
                width: parent.width
                height: 200
                Spinner { anchors.centerIn: parent; width: 34; height: 34; color: Theme.brandCyan; running: parent.visible }
            }

            Column {
                objectName: "referralError"
                visible: referral.body === ReferralModel.LoadError
                width: parent.width
                spacing: 14
                topPadding: 40
                Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "wifi_off"; size: 58; color: Theme.mutedText }
                AppText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.mutedText
                    text: referral.errorText
                }
                GhostButton {
                    objectName: "referralRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: "تلاش دوباره"
                    iconName: "refresh"
                    onClicked: referral.load()
                }
            }

            Column {
                objectName: "referralContent"
                visible: referral.body === ReferralModel.Content
                width: parent.width
                spacing: 14

                // Hero.
                Panel {
                    width: parent.width
                    gradientColors: [Theme.brandBlue, Theme.brandCyan]
                    borderColor: "transparent"
                    inset: 20
                    Row {
                        width: parent.width
                        spacing: 14
                        Rectangle {
                            id: giftDisc
                            width: 56; height: 56; radius: 28
                            color: Theme.withAlpha("white", 0.2)
                            anchors.verticalCenter: parent.verticalCenter
                            Icon { anchors.centerIn: parent; name: "redeem"; size: 30; color: "white" }
                        }
                        Column {
                            width: parent.width - giftDisc.width - 14
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            AppText { objectName: "referralHeadline"; width: parent.width; text: referral.heroTitle; size: 19; weight: Font.ExtraBold; color: "white" }
                            AppText { width: parent.width; text: referral.heroLine; size: 13; wrapMode: Text.WordWrap; lineHeightFactor: 1.6; color: Theme.withAlpha("white", 0.9) }
                        }
                    }
                }

                // The user's code.
                Panel {
                    width: parent.width
                    borderColor: Theme.withAlpha(Theme.brandCyan, 0.5)
                    Column {
                        width: parent.width
                        spacing: 12
                        AppText { anchors.left: parent.left; text: "کد معرف شما"; color: Theme.mutedText }
                        Pressable {
                            objectName: "myCode"
                            text: "کد معرف شما " + referral.myCode
                            width: parent.width
                            height: 56
                            ringRadius: 14
                            onClicked: referral.copyCode()
                            Row {
                                anchors.centerIn: parent
                                spacing: 10
                                // Left to right, monospace, spaced.
                                LatinText {
                                    objectName: "myCodeText"
                                    value: referral.myCode
                                    font.family: Qt.platform.os === "windows" ? "Consolas" : "DejaVu Sans Mono"
                                    size: 24
                                    weight: Font.Bold
                                    font.letterSpacing: 3
                                    color: Theme.brandCyan
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Icon { name: "content_copy"; size: 20; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                        BrandButton {
                            objectName: "shareTelegramButton"
                            width: parent.width
                            label: "ارسال دعوت در تلگرام"
                            iconName: "send"
                            onClicked: referral.shareTelegram()
                        }
                        GhostButton {
                            objectName: "copyInvitationButton"
                            width: parent.width
                            label: "کپی متن دعوت"
                            iconName: "content_copy"
                            onClicked: referral.copyShareText()
                        }
                    }
                }

                // What it has brought.
                Row {
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: [
                            { icon: "group_add", value: referral.invited, caption: "دعوت‌شده", name: "statInvited" },
                            { icon: "shopping_cart", value: referral.purchased, caption: "خرید کرده", name: "statPurchased" },
                            { icon: "card_giftcard", value: referral.earnedDays, caption: "روز هدیه", name: "statDays" }
                        ]
                        delegate: Panel {
                            id: stat
                            required property var modelData
                            objectName: modelData.name
                            width: (parent.width - 20) / 3
                            Column {
                                width: parent.width
                                spacing: 4
                                Icon { anchors.horizontalCenter: parent.horizontalCenter; name: stat.modelData.icon; color: Theme.brandCyan }
                                AppText {
                                    objectName: stat.modelData.name + "Value"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: stat.modelData.value
                                    size: 22
                                    weight: Font.Black
                                }
                                AppText { anchors.horizontalCenter: parent.horizontalCenter; text: stat.modelData.caption; size: 12; color: Theme.mutedText }
                            }
                        }
                    }
                }

                // How it works.
                SectionLabel { anchors.left: parent.left; text: "چطور کار می‌کند؟" }
                Step { width: parent.width; number: "۱"; text: "کد یا لینک دعوت را برای دوستتان بفرستید." }
                Step { width: parent.width; number: "۲"; text: "دوستتان برنامه را نصب می‌کند و هنگام ثبت‌نام کد شما را وارد می‌کند." }
                Step { width: parent.width; number: "۳"; text: referral.lastStep }

                // The inviter's code, until the first purchase.
                Panel {
                    objectName: "applyPanel"
                    visible: referral.canApply
                    width: parent.width
                    Column {
                        width: parent.width
                        spacing: 10
                        AppText { anchors.left: parent.left; text: "کسی شما را معرفی کرده؟"; size: 15.5; weight: Font.ExtraBold }
                        AppText {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            lineHeightFactor: 1.6
                            size: 13
                            color: Theme.mutedText
                            text: "اگر موقع ثبت‌نام کد معرف را وارد نکردید، تا قبل از اولین خرید می‌توانید اینجا ثبتش کنید."
                        }
                        Row {
                            width: parent.width
                            spacing: 10
                            Field {
                                id: inviterField
                                objectName: "inviterField"
                                width: parent.width - applyButton.width - 10
                                hint: "کد معرف"
                                leftToRight: true
                                maximumLength: 12
                                filter: text => Filters.referrer(text)
                                input.inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
                                onAccepted: referral.apply(text)
                            }
                            BrandButton {
                                id: applyButton
                                objectName: "applyButton"
                                width: 96
                                label: "ثبت"
                                loading: referral.busy
                                onClicked: referral.apply(inviterField.text)
                            }
                        }
                    }
                }
            }
        }
    }
}
