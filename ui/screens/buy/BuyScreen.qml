import QtQuick
import Zorvik.Kit
import Zorvik.Models

// Buying or renewing: the plan picker, then the payment until the backend
// settles it. The screen's logic is BuyModel's; this only lays it out.
Backdrop {
    id: screen
    objectName: "buyScreen"
    focus: true
    Keys.onEscapePressed: Navigator.back()

    BuyModel {
        id: shop
        Component.onCompleted: load()
        onToast: (text, error) => Toasts.show(text, error)
        onConfirmCancelWanted: confirmCancel.open()
        onCloseWanted: Navigator.back()
    }

    TopBar {
        id: bar
        title: shop.title
        titleName: "buyTitle"
        onBack: Navigator.back()
    }

    Flickable {
        id: scroll
        // The control Tab brings stays in view.
        readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: scroll }
        objectName: "buyScroll"
        anchors.fill: parent
        anchors.topMargin: bar.height
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(scroll.width - 36, 560)
            x: (scroll.width - width) / 2
            y: 8
            spacing: 14

            // (A column does not mirror: what is not as wide as the column is
            // anchored to its start, which the layout mirrors.)

            // Loading.
            Item {
                visible: shop.body === BuyModel.Loading
                width: parent.width
                height: 200
                Spinner {
                    objectName: "buyLoading"
                    anchors.centerIn: parent
                    width: 34; height: 34
                    color: Theme.brandCyan
                    running: parent.visible
                }
            }

            // The catalogue could not be loaded.
            Column {
                objectName: "buyLoadError"
                visible: shop.body === BuyModel.LoadError
                width: parent.width
                spacing: 14
                topPadding: 40
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: shop.disabled ? "storefront" : "wifi_off"
                    size: 58
                    color: Theme.mutedText
                }
                AppText {
                    objectName: "buyErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    lineHeightFactor: 1.7
                    color: Theme.mutedText
                    text: shop.errorText
                }
                GhostButton {
                    objectName: "buyRetry"
                    visible: !shop.disabled
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: "تلاش دوباره"
                    iconName: "refresh"
                    onClicked: shop.load()
                }
            }

            // The picker.
            Column {
                id: picker
                objectName: "buyPicker"
                visible: shop.body === BuyModel.Picker
                width: parent.width
                spacing: 14

                Row {
                    objectName: "typeTabs"
                    visible: shop.typeTabsShown
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: [
                            { value: "unlimited", title: "نامحدود", line: "بدون محدودیت حجم" },
                            { value: "volume", title: "حجمی", line: shop.volumeTabLine }
                        ]
                        delegate: Pressable {
                            id: tab
                            required property var modelData
                            readonly property bool chosen: shop.type === modelData.value
                            objectName: "typeTab_" + modelData.value
                            text: modelData.title
                            width: (picker.width - 10) / 2
                            height: 68
                            ringRadius: 18
                            onClicked: shop.selectType(modelData.value)
                            Rectangle {
                                anchors.fill: parent
                                radius: 18
                                color: Theme.cardFill
                                border.width: 1
                                border.color: Theme.outline
                            }
                            GradientBox {
                                anchors.fill: parent
                                radius: 18
                                opacity: tab.chosen ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 180 } }
                            }
                            Column {
                                anchors.centerIn: parent
                                spacing: 2
                                AppText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tab.modelData.title
                                    size: 15.5
                                    weight: Font.ExtraBold
                                    color: tab.chosen ? Theme.onPrimary : Theme.mainText
                                }
                                AppText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tab.modelData.line
                                    size: 12
                                    color: tab.chosen ? Theme.onPrimary : Theme.mutedText
                                }
                            }
                        }
                    }
                }

                // Unlimited plans: device count, then duration.
                Column {
                    visible: shop.type !== "volume"
                    width: parent.width
                    spacing: 12
                    SectionLabel { anchors.left: parent.left; text: "تعداد کاربر هم‌زمان" }
                    Flow {
                        objectName: "deviceChips"
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: shop.chips
                            delegate: Pressable {
                                id: chip
                                required property int devices
                                required property string label
                                required property bool single
                                required property bool selected
                                objectName: "deviceChip_" + devices
                                text: label
                                width: chipRow.implicitWidth + 32
                                height: 42
                                ringRadius: 21
                                onClicked: shop.selectDevices(devices)
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 21
                                    color: Theme.cardFill
                                    border.width: 1
                                    border.color: Theme.outline
                                }
                                GradientBox {
                                    anchors.fill: parent
                                    radius: 21
                                    opacity: chip.selected ? 1 : 0
                                    Behavior on opacity { NumberAnimation { duration: 180 } }
                                }
                                Row {
                                    id: chipRow
                                    anchors.centerIn: parent
                                    spacing: 6
                                    Icon {
                                        name: chip.single ? "person" : "group"
                                        size: 18
                                        color: chip.selected ? Theme.onPrimary : Theme.mutedText
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    AppText {
                                        text: chip.label
                                        weight: Font.Bold
                                        color: chip.selected ? Theme.onPrimary : Theme.mainText
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                    AppText {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        size: 12.5
                        lineHeightFactor: 1.6
                        color: Theme.mutedText
                        text: "تعداد دستگاه‌هایی که می‌توانند هم‌زمان وصل باشند. حجم همه‌ی پلن‌ها نامحدود است."
                    }
                    SectionLabel { anchors.left: parent.left; text: "مدت اشتراک" }
                    Repeater {
                        model: shop.planTiles
                        delegate: Panel {
                            id: tile
                            required property string planId
                            required property string title
                            required property string badge
                            required property string monthly
                            required property string price
                            required property bool selected
                            objectName: "planTile_" + planId
                            actionable: true
                            text: title + " " + price + " تومان"
                            width: picker.width
                            borderColor: selected ? Theme.brandCyan : Theme.outline
                            onClicked: shop.selectPlan(planId)
                            Item {
                                width: tile.availableWidth
                                height: Math.max(titles.implicitHeight, 48)
                                Icon {
                                    id: radio
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: tile.selected ? "radio_button_checked" : "radio_button_unchecked"
                                    color: tile.selected ? Theme.brandCyan : Theme.mutedText
                                }
                                Column {
                                    id: titles
                                    anchors.left: radio.right
                                    anchors.leftMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2
                                    Row {
                                        anchors.left: parent.left
                                        spacing: 8
                                        AppText { text: tile.title; size: 16; weight: Font.ExtraBold }
                                        Rectangle {
                                            visible: tile.badge !== ""
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: badgeText.implicitWidth + 14
                                            height: 22
                                            radius: 11
                                            color: Theme.danger
                                            AppText { id: badgeText; anchors.centerIn: parent; text: tile.badge; size: 11.5; weight: Font.Bold; color: "white" }
                                        }
                                    }
                                    AppText {
                                        anchors.left: parent.left
                                        visible: tile.monthly !== ""
                                        text: tile.monthly
                                        size: 12.5
                                        color: Theme.mutedText
                                    }
                                }
                                Row {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 5
                                    AppText { text: tile.price; size: 20; weight: Font.Black; anchors.verticalCenter: parent.verticalCenter }
                                    AppText { text: "تومان"; size: 12; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                                }
                            }
                        }
                    }
                    BuyNote { visible: text !== ""; width: parent.width; text: shop.renewalNote }
                }

                // Volume plans, by duration.
                Column {
                    visible: shop.type === "volume"
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: shop.volumeTiles
                        delegate: Column {
                            id: volumeRow
                            required property string planId
                            required property string section
                            required property string title
                            required property string line
                            required property string price
                            required property bool selected
                            width: picker.width
                            spacing: 6
                            SectionLabel { anchors.left: parent.left; visible: volumeRow.section !== ""; text: volumeRow.section }
                            Panel {
                                id: volumeTile
                                objectName: "volumeTile_" + volumeRow.planId
                                actionable: true
                                text: volumeRow.title + " " + volumeRow.price + " تومان"
                                width: parent.width
                                borderColor: volumeRow.selected ? Theme.brandCyan : Theme.outline
                                onClicked: shop.selectVolumePlan(volumeRow.planId)
                                Item {
                                    width: volumeTile.availableWidth
                                    height: Math.max(volumeTitles.implicitHeight, 48)
                                    Icon {
                                        id: volumeRadio
                                        anchors.left: parent.left
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: volumeRow.selected ? "radio_button_checked" : "radio_button_unchecked"
                                        color: volumeRow.selected ? Theme.brandCyan : Theme.mutedText
                                    }
                                    Column {
                                        id: volumeTitles
                                        anchors.left: volumeRadio.right
                                        anchors.leftMargin: 10
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 2
                                        AppText { anchors.left: parent.left; text: volumeRow.title; size: 16; weight: Font.ExtraBold }
                                        AppText { anchors.left: parent.left; text: volumeRow.line; size: 12.5; color: Theme.mutedText }
                                    }
                                    Row {
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 5
                                        AppText { text: volumeRow.price; size: 20; weight: Font.Black; anchors.verticalCenter: parent.verticalCenter }
                                        AppText { text: "تومان"; size: 12; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                                    }
                                }
                            }
                        }
                    }
                    AppText {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        size: 12.5
                        color: Theme.mutedText
                        text: shop.volumeDevicesLine
                    }
                    BuyNote { visible: text !== ""; width: parent.width; text: shop.renewalNote }
                }

                SectionLabel { anchors.left: parent.left; text: "روش پرداخت" }
                Panel {
                    objectName: "noMethods"
                    visible: !shop.methodsOffered
                    width: parent.width
                    AppText {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        lineHeightFactor: 1.6
                        color: Theme.mutedText
                        text: "پرداخت داخل برنامه فعلاً در دسترس نیست؛ از ربات تلگرام خرید کنید."
                    }
                }
                Repeater {
                    model: shop.methodTiles
                    delegate: Panel {
                        id: methodTile
                        required property string method
                        required property string title
                        required property string line
                        required property string iconName
                        required property string tint
                        required property bool selected
                        objectName: "methodTile_" + method
                        actionable: true
                        text: title
                        width: picker.width
                        borderColor: selected ? Theme.brandCyan : Theme.outline
                        onClicked: shop.selectMethod(method)
                        Item {
                            width: methodTile.availableWidth
                            height: Math.max(methodTitles.implicitHeight, 48)
                            Rectangle {
                                id: methodIcon
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                width: 44; height: 44; radius: 14
                                color: Theme.withAlpha(methodTile.tint, 0.15)
                                Icon { anchors.centerIn: parent; name: methodTile.iconName; color: methodTile.tint }
                            }
                            Column {
                                id: methodTitles
                                anchors.left: methodIcon.right
                                anchors.leftMargin: 12
                                anchors.right: methodMark.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                AppText { width: parent.width; text: methodTile.title; size: 15; weight: Font.ExtraBold }
                                AppText { width: parent.width; text: methodTile.line; size: 12; color: Theme.mutedText; wrapMode: Text.WordWrap }
                            }
                            Icon {
                                id: methodMark
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                name: methodTile.selected ? "check_circle" : "radio_button_unchecked"
                                color: methodTile.selected ? Theme.brandCyan : Theme.mutedText
                            }
                        }
                    }
                }
                BrandButton {
                    objectName: "payButton"
                    visible: shop.payLabel !== ""
                    width: parent.width
                    label: shop.payLabel
                    iconName: "lock"
                    loading: shop.busy
                    onClicked: shop.create()
                }
            }

            // The payment.
            PaymentView {
                visible: shop.body === BuyModel.Payment
                width: parent.width
                buy: shop
            }

            TextLink {
                objectName: "botLink"
                visible: shop.body === BuyModel.Picker || shop.body === BuyModel.LoadError
                anchors.horizontalCenter: parent.horizontalCenter
                label: "خرید از طریق ربات تلگرام"
                iconName: "send"
                onClicked: shop.openBuyBot()
            }
        }
    }

    DialogFrame {
        id: confirmCancel
        objectName: "confirmCancelDialog"
        gap: 0
        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: "لغو این سفارش؟"; size: 19; weight: Font.ExtraBold }
        Item { width: 1; height: 10 }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeightFactor: 1.7
            color: Theme.mutedText
            text: "اگر مبلغ را واریز کرده‌اید لغو نکنید؛ چند دقیقه صبر کنید تا خودکار فعال شود. اگر واریز نکرده‌اید یا می‌خواهید پلن را عوض کنید، سفارش را لغو کنید."
        }
        Item { width: 1; height: 18 }
        Row {
            width: parent.width
            spacing: 10
            GhostButton {
                objectName: "confirmCancelNo"
                width: (parent.width - 10) / 2
                label: "انصراف"
                onClicked: confirmCancel.close()
            }
            GhostButton {
                objectName: "confirmCancelYes"
                width: (parent.width - 10) / 2
                label: "لغو سفارش"
                tint: Theme.danger
                onClicked: { confirmCancel.close(); shop.answerCancel(true) }
            }
        }
    }
}
