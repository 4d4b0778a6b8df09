import QtQuick
import Zorvik.Kit
import Zorvik.Models

// The home screen's dialogs. Each takes its contents when it opens; a later
// change of the account or the controller leaves an open dialog as it is.
Item {
    id: dialogs
    property HomeModel model
    property alias buyDialog: buy
    property alias fairUseDialog: fairUse
    property alias deviceLimitDialog: deviceLimit

    DialogFrame {
        id: buy
        objectName: "buyDialog"
        property buyDialogInfo info
        function show() { info = dialogs.model.buyDialog(); open() }
        gap: 0
        LogoMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 86
        }
        Item { width: 1; height: 14 }
        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: "اشتراک تهیه کنید"; size: 21; weight: Font.ExtraBold }
        Item { width: 1; height: 8 }
        AppText {
            objectName: "buyDialogText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeightFactor: 1.7
            color: Theme.mutedText
            text: buy.info.text
        }
        Item { width: 1; height: 18 }
        Row {
            width: parent.width
            spacing: 10
            StatBox { width: (parent.width - 10) / 2; value: buy.info.daysLeft; label: "روز باقی‌مانده" }
            StatBox { width: (parent.width - 10) / 2; value: "نامحدود"; label: "حجم" }
        }
        Item { width: 1; height: 18 }
        BrandButton {
            objectName: "buyDialogBuy"
            width: parent.width
            label: "تهیه اشتراک"
            iconName: "workspace_premium"
            onClicked: { buy.close(); dialogs.model.openBuy() }
        }
        Item { width: 1; height: 10 }
        GhostButton { objectName: "buyDialogLater"; width: parent.width; label: "بعداً"; onClicked: { buy.close() } }
    }

    DialogFrame {
        id: fairUse
        objectName: "fairUseDialog"
        property string message
        gap: 0
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64; height: 64; radius: 32
            color: Theme.withAlpha(Theme.danger, 0.15)
            Icon { anchors.centerIn: parent; name: "data_usage"; size: 34; color: Theme.danger }
        }
        Item { width: 1; height: 14 }
        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: "حساب شما محدود شد"; size: 19; weight: Font.ExtraBold }
        Item { width: 1; height: 8 }
        AppText {
            objectName: "fairUseMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeightFactor: 1.7
            color: Theme.mutedText
            text: fairUse.message
        }
        Item { width: 1; height: 18 }
        BrandButton {
            width: parent.width
            label: "ارتباط با پشتیبانی"
            iconName: "headset_mic"
            onClicked: { fairUse.close(); dialogs.model.openSupport() }
        }
        Item { width: 1; height: 10 }
        GhostButton { objectName: "fairUseClose"; width: parent.width; label: "بستن"; onClicked: { fairUse.close() } }
    }

    DialogFrame {
        id: deviceLimit
        objectName: "deviceLimitDialog"
        property deviceLimitInfo info
        function show() { info = dialogs.model.deviceLimitDialog(0); open() }
        gap: 0
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64; height: 64; radius: 32
            color: Theme.withAlpha(Theme.warning, 0.15)
            Icon { anchors.centerIn: parent; name: "devices"; size: 34; color: Theme.warning }
        }
        Item { width: 1; height: 14 }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "حساب روی دستگاه دیگری وصل است"
            size: 19
            weight: Font.ExtraBold
        }
        Item { width: 1; height: 8 }
        AppText {
            objectName: "deviceLimitText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeightFactor: 1.7
            color: Theme.mutedText
            text: deviceLimit.info.text
        }
        Item { width: 1; height: 14; visible: deviceLimit.info.devices.length > 0 }
        Repeater {
            model: deviceLimit.info.devices
            Item {
                id: tile
                required property var modelData
                width: parent.width
                height: tileBox.height + 8
                Rectangle {
                    id: tileBox
                    objectName: "deviceTile"
                    width: parent.width
                    height: tileRow.implicitHeight + 20
                    radius: 16
                    color: Theme.raisedSurface
                    border.width: 1
                    border.color: Theme.outline
                    Row {
                        id: tileRow
                        // Anchored, not placed: an explicit x is not mirrored.
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Icon {
                            id: deviceIcon
                            objectName: "deviceTileIcon"
                            name: tile.modelData.windows ? "laptop_windows" : "smartphone"
                            color: Theme.brandCyan
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            // The rest of the tile: both texts start at its start.
                            width: tileBox.width - 14 - 14 - deviceIcon.width - tileRow.spacing
                            anchors.verticalCenter: parent.verticalCenter
                            LatinText {
                                objectName: "deviceTileName"
                                width: parent.width
                                horizontalAlignment: Text.AlignLeft
                                elide: Text.ElideRight
                                value: tile.modelData.name
                                weight: Font.Bold
                            }
                            AppText {
                                objectName: "deviceTileSince"
                                width: parent.width
                                visible: tile.modelData.since !== ""
                                text: tile.modelData.since
                                size: 12
                                color: Theme.mutedText
                            }
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 14 }
        BrandButton {
            objectName: "takeoverButton"
            width: parent.width
            label: "قطع دستگاه دیگر و اتصال این دستگاه"
            iconName: "swap_horiz"
            onClicked: { deviceLimit.close(); dialogs.model.takeover() }
        }
        Item { width: 1; height: 10 }
        GhostButton { objectName: "deviceLimitCancel"; width: parent.width; label: "انصراف"; onClicked: { deviceLimit.close() } }
        Item { width: 1; height: 6; visible: deviceLimit.info.multiUserLink }
        TextLink {
            objectName: "multiUserLink"
            visible: deviceLimit.info.multiUserLink
            anchors.horizontalCenter: parent.horizontalCenter
            label: "اشتراک چندکاربره برای اتصال هم‌زمان"
            onClicked: { deviceLimit.close(); dialogs.model.openBuy() }
        }
    }
}
