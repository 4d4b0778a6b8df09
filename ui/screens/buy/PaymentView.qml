import QtQuick
import Zorvik.Kit
import Zorvik.Models

// The payment being followed: what was ordered, then what its status asks
// of the user.
Column {
    id: view
    required property BuyModel buy
    readonly property string kind: buy.paymentKind
    spacing: 14

    Panel {
        objectName: "orderSummary"
        width: parent.width
        Row {
            width: parent.width
            spacing: 12
            Icon { id: premium; name: "workspace_premium"; color: Theme.brandCyan; size: 26; anchors.verticalCenter: parent.verticalCenter }
            AppText {
                objectName: "orderSummaryText"
                width: parent.width - premium.width - 12
                anchors.verticalCenter: parent.verticalCenter
                text: view.buy.summary
                size: 14.5
                weight: Font.Bold
                wrapMode: Text.WordWrap
            }
        }
    }

    // A card transfer: the exact amount, the card, the two steps.
    Column {
        objectName: "transferView"
        visible: view.kind === "awaiting_receipt"
        width: parent.width
        spacing: 14
        Panel {
            width: parent.width
            borderColor: Theme.withAlpha(Theme.brandCyan, 0.4)
            Column {
                width: parent.width
                spacing: 10
                AppText {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: view.buy.amountKnown ? "دقیقاً همین مبلغ را به این کارت واریز کنید:"
                                                : "مبلغ این سفارش نرسید؛ سفارش را لغو کنید و دوباره ثبت کنید، یا با پشتیبانی تماس بگیرید."
                    color: view.buy.amountKnown ? Theme.mainText : Theme.danger
                }
                CopyRow {
                    objectName: "amountRow"
                    visible: view.buy.amountKnown
                    width: parent.width
                    label: "مبلغ"
                    value: view.buy.amountRial
                    big: true
                    onClicked: view.buy.copyAmount()
                }
                AppText {
                    visible: view.buy.amountKnown
                    anchors.right: parent.right
                    text: view.buy.amountToman
                    size: 12.5
                    color: Theme.mutedText
                }
                Rectangle { visible: view.buy.amountKnown; width: parent.width; height: 1; color: Theme.cardDivider }
                CopyRow {
                    objectName: "cardRow"
                    visible: view.buy.amountKnown && view.buy.cardNumber !== ""
                    width: parent.width
                    label: "شماره کارت"
                    value: view.buy.cardNumber
                    leftToRight: true
                    onClicked: view.buy.copyCardNumber()
                }
                AppText {
                    objectName: "cardOwner"
                    anchors.left: parent.left
                    visible: view.buy.amountKnown
                    text: view.buy.cardOwner
                    size: 13
                    color: Theme.mutedText
                }
            }
        }
        BuyNote {
            visible: view.buy.amountKnown
            width: parent.width
            text: "مبلغ را دقیق و بدون گرد کردن واریز کنید؛ همین چند تومان آخر، پرداخت شما را خودکار شناسایی می‌کند."
        }
        Step { visible: view.buy.amountKnown; width: parent.width; number: "۱"; text: "مبلغ بالا را با کارت‌به‌کارت یا همراه‌بانک به این کارت واریز کنید." }
        Step { visible: view.buy.amountKnown; width: parent.width; number: "۲"; text: "بعد از واریز دکمه‌ی «واریز کردم» را بزنید؛ نیازی به رسید نیست و اشتراک خودکار فعال می‌شود." }
        BrandButton {
            objectName: "claimButton"
            visible: view.buy.amountKnown
            width: parent.width
            label: "واریز کردم"
            iconName: "check"
            loading: view.buy.busy
            onClicked: view.buy.claimPaid()
        }
        GhostButton {
            objectName: "changePlanButton"
            width: parent.width
            label: "تغییر پلن یا روش پرداخت"
            iconName: "edit"
            onClicked: view.buy.cancel()
        }
        GhostButton {
            visible: !view.buy.amountKnown
            width: parent.width
            label: "پشتیبانی"
            iconName: "support_agent"
            onClicked: view.buy.openSupport()
        }
    }

    // Every other status: its card, then its buttons.
    Panel {
        objectName: "statusCard"
        visible: view.kind !== "awaiting_receipt" && view.kind !== ""
        width: parent.width
        borderColor: Theme.withAlpha(view.buy.statusColor, 0.45)
        Column {
            width: parent.width
            spacing: 10
            topPadding: 6
            bottomPadding: 6
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72; height: 72; radius: 36
                color: Theme.withAlpha(view.buy.statusColor, 0.15)
                Icon { anchors.centerIn: parent; name: view.buy.statusIcon; size: 40; color: view.buy.statusColor }
            }
            AppText {
                objectName: "statusTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: view.buy.statusTitle
                size: 17
                weight: Font.ExtraBold
            }
            AppText {
                objectName: "statusText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                lineHeightFactor: 1.7
                text: view.buy.statusText
                color: Theme.mutedText
            }
        }
    }

    BrandButton {
        objectName: "payPageButton"
        visible: view.kind === "awaiting_payment"
        width: parent.width
        label: "رفتن به صفحه‌ی پرداخت"
        iconName: "open_in_new"
        onClicked: view.buy.openPayPage()
    }
    GhostButton {
        objectName: "checkStatusButton"
        visible: view.kind === "awaiting_payment"
        width: parent.width
        label: "بررسی وضعیت پرداخت"
        iconName: "refresh"
        busy: view.buy.checking
        onClicked: view.buy.refresh()
    }
    TextLink {
        objectName: "abandonOnlineLink"
        visible: view.kind === "awaiting_payment"
        anchors.horizontalCenter: parent.horizontalCenter
        label: "انصراف و تغییر روش پرداخت"
        tint: Theme.mutedText
        onClicked: view.buy.cancel()
    }

    GhostButton {
        objectName: "reviewBackButton"
        visible: view.kind === "review"
        width: parent.width
        label: "بازگشت"
        onClicked: view.buy.closeWanted()
    }
    TextLink {
        objectName: "reviewCancelLink"
        visible: view.kind === "review" && view.buy.reviewCancellable
        anchors.horizontalCenter: parent.horizontalCenter
        label: "لغو و ثبت سفارش جدید"
        tint: Theme.mutedText
        onClicked: view.buy.cancel()
    }

    BrandButton {
        objectName: "startUsingButton"
        visible: view.kind === "paid"
        width: parent.width
        label: "شروع استفاده"
        iconName: "power_settings_new"
        onClicked: view.buy.closeWanted()
    }

    BrandButton {
        objectName: "retryPurchaseButton"
        visible: view.kind === "rejected"
        width: parent.width
        label: "تلاش دوباره"
        onClicked: view.buy.backToPicker()
    }
    GhostButton {
        objectName: "paymentSupportButton"
        visible: view.kind === "rejected" || view.kind === "error"
        width: parent.width
        label: "پشتیبانی"
        iconName: "support_agent"
        onClicked: view.buy.openSupport()
    }

    BrandButton {
        objectName: "newOrderButton"
        visible: view.kind === "other"
        width: parent.width
        label: "سفارش جدید"
        onClicked: view.buy.backToPicker()
    }
}
