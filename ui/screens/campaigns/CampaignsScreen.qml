import QtQuick
import Zorvik.Kit
import Zorvik.Models

// Campaigns and rewards: what was won, the next reward, the campaigns in
// their four looks, the user's invitation and the inviter's code. The
// logic is CampaignsModel's.
Backdrop {
    id: screen
    objectName: "campaignsScreen"
    focus: true
    Keys.onEscapePressed: Navigator.back()

    CampaignsModel {
        id: rewards
        // The countdowns run only while the screen is on view.
        shown: screen.visible && screen.Window.visibility !== Window.Hidden && screen.Window.visibility !== Window.Minimized
        onToast: (text, error) => Toasts.show(text, error)
        onCodeApplied: inviterField.text = ""
        Component.onCompleted: load()
    }

    TopBar {
        id: bar
        title: "طرح‌ها و جوایز"
        onBack: Navigator.back()
    }

    Flickable {
        id: scroll
        // The control Tab brings stays in view.
        readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: scroll }
        objectName: "campaignsScroll"
        anchors.fill: parent
        anchors.topMargin: bar.height
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.DragAndOvershootBounds
        onDragEnded: if (contentY < -70) rewards.load()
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
                visible: rewards.body === CampaignsModel.Loading
                width: parent.width
                height: 200
                Spinner { anchors.centerIn: parent; width: 34; height: 34; color: Theme.brandCyan; running: parent.visible }
            }

            Column {
                objectName: "campaignsError"
                visible: rewards.body === CampaignsModel.LoadError
                width: parent.width
                spacing: 14
                topPadding: 40
                Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "wifi_off"; size: 58; color: Theme.mutedText }
                AppText { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap; color: Theme.mutedText; text: rewards.errorText }
                GhostButton {
                    objectName: "campaignsRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: "تلاش دوباره"
                    iconName: "refresh"
                    onClicked: rewards.load()
                }
            }

            Column {
                objectName: "campaignsContent"
                visible: rewards.body === CampaignsModel.Content
                width: parent.width
                spacing: 14

                // Hero.
                Item {
                    width: parent.width
                    height: 150
                    GradientBox {
                        anchors.fill: parent
                        radius: 24
                        from: "#1E3FB8"
                        to: "#2F6BFF"
                    }
                    Image {
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 132; height: 132
                        source: "qrc:/assets/rewards/gift.webp"
                        sourceSize.width: 264; sourceSize.height: 264
                    }
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 132 - 36
                        spacing: 6
                        Row {
                            anchors.left: parent.left
                            AppText { text: "جوایز "; size: 26; weight: Font.Black; color: "white" }
                            AppText { text: "ویژه"; size: 26; weight: Font.Black; color: "#FFC53D" }
                        }
                        AppText {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            size: 12.5
                            lineHeightFactor: 1.6
                            color: Theme.withAlpha("white", 0.88)
                            text: "دوستانتان را دعوت کنید و در طرح‌های ویژه شرکت کنید؛ اشتراک و حجم رایگان هدیه بگیرید!"
                        }
                    }
                }

                // What was won.
                CampaignBox {
                    width: parent.width
                    Row {
                        width: parent.width
                        spacing: 12
                        Image {
                            width: 56; height: 56
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/assets/rewards/trophy.webp"
                            sourceSize.width: 112; sourceSize.height: 112
                        }
                        Column {
                            width: parent.width - 56 - historyPill.width - 24
                            anchors.verticalCenter: parent.verticalCenter
                            AppText { anchors.left: parent.left; text: "هدیه‌های شما:"; size: 12.5; color: Theme.mutedText }
                            AppText {
                                objectName: "wonTotal"
                                visible: rewards.totalHasVolume
                                width: parent.width
                                text: rewards.totalText
                                size: 22
                                weight: Font.Black
                                color: "#FFC53D"
                                fontSizeMode: Text.HorizontalFit
                                minimumPointSize: 9
                            }
                            Row {
                                visible: !rewards.totalHasVolume
                                anchors.left: parent.left
                                spacing: 6
                                AppText { objectName: "wonDays"; text: rewards.totalText; size: 32; weight: Font.Black }
                                AppText { text: "روز"; size: 16; weight: Font.Bold; color: "#FFC53D"; anchors.baseline: parent.children[0].baseline }
                            }
                        }
                        Pressable {
                            id: historyPill
                            objectName: "historyButton"
                            text: "تاریخچه جوایز"
                            anchors.verticalCenter: parent.verticalCenter
                            width: pillRow.implicitWidth + 20
                            height: 36
                            ringRadius: 18
                            onClicked: { historySheet.rows = rewards.historySnapshot(); historySheet.open() }
                            Rectangle { anchors.fill: parent; radius: 18; color: Theme.withAlpha("white", 0.06); border.width: 1; border.color: Theme.outline }
                            Row {
                                id: pillRow
                                anchors.centerIn: parent
                                spacing: 4
                                Icon { name: "history"; size: 16; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                                AppText { text: "تاریخچه جوایز"; size: 12; anchors.verticalCenter: parent.verticalCenter }
                                Icon { name: "chevron_left"; size: 16; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                    }
                }

                // The next reward.
                CampaignBox {
                    objectName: "nextReward"
                    visible: rewards.nextRewardShown
                    width: parent.width
                    Column {
                        width: parent.width
                        spacing: 12
                        Row {
                            width: parent.width
                            spacing: 6
                            Icon { id: nextStar; name: "star"; color: "#FFC53D"; size: 20; anchors.verticalCenter: parent.verticalCenter }
                            AppText { id: nextCaption; text: "تا دریافت جایزه بعدی"; weight: Font.Bold; anchors.verticalCenter: parent.verticalCenter }
                            Item { width: parent.width - nextStar.width - nextCaption.width - nextCount.width - 18; height: 1 }
                            Row {
                                id: nextCount
                                spacing: 4
                                anchors.verticalCenter: parent.verticalCenter
                                AppText { objectName: "nextProgress"; text: rewards.nextProgress; weight: Font.Black; size: 15 }
                                AppText { text: "دعوت"; color: Theme.brandCyan; weight: Font.Bold; size: 15 }
                            }
                        }
                        Row {
                            width: parent.width
                            spacing: 12
                            Rectangle {
                                id: nextBox
                                width: 150; height: 56; radius: 16
                                color: Theme.withAlpha("white", 0.05)
                                border.width: 1
                                border.color: Theme.outline
                                Row {
                                    anchors.fill: parent
                                    anchors.margins: 8
                                    spacing: 6
                                    Image { width: 40; height: 40; anchors.verticalCenter: parent.verticalCenter; source: "qrc:/assets/rewards/coin.webp"; sourceSize.width: 80; sourceSize.height: 80 }
                                    Column {
                                        anchors.verticalCenter: parent.verticalCenter
                                        AppText { anchors.left: parent.left; text: "جایزه بعدی"; size: 11; color: Theme.mutedText }
                                        AppText {
                                            objectName: "nextRewardText"
                                            width: Math.min(implicitWidth, 110)
                                            anchors.left: parent.left
                                            text: rewards.nextReward
                                            size: 13
                                            weight: Font.ExtraBold
                                            color: "#FFC53D"
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                    }
                                }
                            }
                            // The large bar, with its star.
                            Item {
                                id: bigBar
                                width: parent.width - nextBox.width - 12
                                height: 30
                                anchors.verticalCenter: parent.verticalCenter
                                readonly property real fraction: rewards.nextFraction
                                readonly property real fill: fraction <= 0 ? 0 : Math.max(16, Math.min(width, width * fraction))
                                Rectangle {
                                    width: parent.width; height: 16; radius: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: Theme.withAlpha("white", 0.08)
                                    GradientBox {
                                        height: parent.height
                                        radius: 8
                                        from: "#FFB020"
                                        to: "#FFC53D"
                                        width: bigBar.fill
                                        x: bigBar.LayoutMirroring.enabled ? parent.width - width : 0
                                        Behavior on width { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
                                    }
                                }
                                Icon {
                                    name: "star"
                                    size: 26
                                    width: 30
                                    color: "#FFC53D"
                                    anchors.verticalCenter: parent.verticalCenter
                                    readonly property real offset: Math.max(-6, Math.min(bigBar.width - 24, bigBar.width * bigBar.fraction - 15))
                                    x: bigBar.LayoutMirroring.enabled ? bigBar.width - width - offset : offset
                                }
                            }
                        }
                    }
                }

                Row {
                    anchors.left: parent.left
                    spacing: 6
                    Icon { name: "redeem"; color: "#FFC53D"; size: 20; anchors.verticalCenter: parent.verticalCenter }
                    AppText { text: "لیست جوایز"; size: 15.5; weight: Font.ExtraBold; anchors.verticalCenter: parent.verticalCenter }
                }

                Repeater {
                    model: rewards.cards
                    delegate: CampaignCardItem {
                        width: column.width
                        campaigns: rewards
                    }
                }

                CampaignBox {
                    objectName: "emptyCampaigns"
                    visible: cardsCount.count === 0
                    width: parent.width
                    Column {
                        width: parent.width
                        spacing: 8
                        Image { anchors.horizontalCenter: parent.horizontalCenter; width: 84; height: 84; source: "qrc:/assets/rewards/diamond.webp"; sourceSize.width: 168; sourceSize.height: 168 }
                        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: "به‌زودی جوایز جدید"; size: 16; weight: Font.ExtraBold }
                        AppText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            size: 12.5
                            lineHeightFactor: 1.6
                            color: Theme.mutedText
                            text: "فعلاً طرح فعالی نیست؛ طرح‌های جدید همین‌جا و در اعلان‌ها خبر داده می‌شوند."
                        }
                    }
                }
                Repeater { id: cardsCount; model: rewards.cards; delegate: Item {} }

                // The user's invitation.
                CampaignBox {
                    objectName: "invitePanel"
                    visible: rewards.myCode !== ""
                    width: parent.width
                    borderColor: Theme.withAlpha(Theme.brandCyan, 0.45)
                    glowColor: Theme.brandCyan
                    Column {
                        width: parent.width
                        spacing: 12
                        Item {
                            width: parent.width
                            height: inviteTitle.implicitHeight
                            AppText { id: inviteTitle; anchors.left: parent.left; text: "کد معرف شما"; weight: Font.ExtraBold }
                            AppText { objectName: "inviteStats"; anchors.right: parent.right; text: rewards.inviteStats; size: 12; color: Theme.mutedText }
                        }
                        Pressable {
                            objectName: "campaignsCode"
                            text: "کد معرف شما " + rewards.myCode
                            width: parent.width
                            height: 52
                            ringRadius: 14
                            onClicked: rewards.copyCode()
                            Row {
                                anchors.centerIn: parent
                                spacing: 10
                                LatinText {
                                    value: rewards.myCode
                                    font.family: Qt.platform.os === "windows" ? "Consolas" : "DejaVu Sans Mono"
                                    size: 22
                                    weight: Font.Bold
                                    font.letterSpacing: 3
                                    color: Theme.brandCyan
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Icon { name: "content_copy"; size: 20; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                        Row {
                            width: parent.width
                            spacing: 10
                            GhostButton { objectName: "campaignsTelegram"; width: (parent.width - 10) / 2; label: "تلگرام"; iconName: "send"; onClicked: rewards.shareTelegram() }
                            GhostButton { objectName: "campaignsCopyText"; width: (parent.width - 10) / 2; label: "کپی متن دعوت"; iconName: "content_copy"; onClicked: rewards.copyShareText() }
                        }
                    }
                }

                // The inviter's code.
                CampaignBox {
                    objectName: "campaignsApplyPanel"
                    visible: rewards.canApply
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
                                objectName: "campaignsInviterField"
                                width: parent.width - campaignsApply.width - 10
                                hint: "کد معرف"
                                leftToRight: true
                                maximumLength: 12
                                filter: text => Filters.referrer(text)
                                input.inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
                                onAccepted: rewards.apply(text)
                            }
                            BrandButton {
                                id: campaignsApply
                                objectName: "campaignsApplyButton"
                                width: 96
                                label: "ثبت"
                                loading: rewards.busy
                                onClicked: rewards.apply(inviterField.text)
                            }
                        }
                    }
                }

                // The tip.
                CampaignBox {
                    width: parent.width
                    Row {
                        width: parent.width
                        spacing: 12
                        Icon { id: tipIcon; name: "info"; color: Theme.brandCyan; anchors.verticalCenter: parent.verticalCenter }
                        AppText {
                            width: parent.width - tipIcon.width - tipShield.width - 24
                            anchors.verticalCenter: parent.verticalCenter
                            wrapMode: Text.WordWrap
                            size: 12.5
                            lineHeightFactor: 1.6
                            color: Theme.softText
                            text: "با دعوت دوستان و خرید در طرح‌های ویژه، اشتراک و حجم هدیه بگیرید! جایزه خودکار اضافه می‌شود."
                        }
                        Image { id: tipShield; width: 48; height: 48; anchors.verticalCenter: parent.verticalCenter; source: "qrc:/assets/rewards/shield.webp"; sourceSize.width: 96; sourceSize.height: 96 }
                    }
                }
            }
        }
    }

    // The rewards won, as they were when the sheet was opened.
    BottomSheet {
        id: historySheet
        objectName: "historySheet"
        property var rows: []
        // From the rows' count, not the laid-out column: the sheet slides in
        // to this height before the column has been laid out.
        height: Math.min(parent ? parent.height - 80 : 600, 110 + Math.max(1, rows.length) * 64)
        Column {
            id: historyColumn
            // A popup lives in the overlay: it mirrors on its own.
            LayoutMirroring.enabled: KitBridge.rightToLeft
            LayoutMirroring.childrenInherit: true
            width: parent.width
            spacing: 10
            padding: 20
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 20
                spacing: 8
                Image { width: 28; height: 28; source: "qrc:/assets/rewards/trophy.webp"; sourceSize.width: 56; sourceSize.height: 56; anchors.verticalCenter: parent.verticalCenter }
                AppText { objectName: "historyTitle"; text: "تاریخچه جوایز"; size: 18; weight: Font.ExtraBold; anchors.verticalCenter: parent.verticalCenter }
            }
            AppText {
                visible: historySheet.rows.length === 0
                width: historyColumn.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.mutedText
                text: "هنوز جایزه‌ای نگرفته‌اید. دوستانتان را دعوت کنید!"
            }
            Repeater {
                model: historySheet.rows
                delegate: Item {
                    id: wonRow
                    required property var modelData
                    width: historyColumn.width - 40
                    height: 64
                    Icon { id: wonCheck; name: "check_circle"; color: "#22C55E"; anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        anchors.left: wonCheck.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        AppText { anchors.left: parent.left; text: wonRow.modelData.title; weight: Font.Bold }
                        AppText { anchors.left: parent.left; text: wonRow.modelData.date; size: 11.5; color: Theme.mutedText }
                    }
                    AppText { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: wonRow.modelData.gift; weight: Font.ExtraBold; color: "#FFC53D" }
                }
            }
        }
    }
}
