import QtQuick
import Zorvik.Kit
import Zorvik.Models

// One campaign: done, sold out, an open invitation or a special offer.
Item {
    id: card
    required property CampaignsModel campaigns
    required property int index
    required property int look
    required property string title
    required property string rule
    required property string reward
    required property string body
    required property string progress
    required property real fraction
    required property string timeLeft
    required property string places
    required property string picture
    objectName: "campaignCard_" + index
    readonly property bool finished: look === CampaignsModel.Done || look === CampaignsModel.SoldOut
    readonly property bool offer: look === CampaignsModel.SpecialOffer
    implicitHeight: frame.implicitHeight + (offer ? 12 : 0)

    CampaignBox {
        id: frame
        y: card.offer ? 12 : 0
        width: parent.width
        borderColor: card.look === CampaignsModel.Done ? Theme.withAlpha("#22C55E", 0.5)
                   : card.offer ? "#FFC53D" : "#223468"
        glowColor: card.offer ? "#FFC53D" : Theme.brandBlue

        Row {
            width: parent.width
            spacing: 12
            // The action at the start.
            Item {
                width: 88; height: 48
                anchors.verticalCenter: parent.verticalCenter
                ButtonBase {
                    objectName: "campaignAction_" + card.index
                    visible: !card.finished
                    anchors.fill: parent
                    text: card.offer ? "خرید" : "دعوت"
                    onClicked: card.offer ? card.campaigns.buy() : card.campaigns.shareTelegram()
                    background: GradientBox { radius: 24 }
                    contentItem: Row {
                        spacing: 4
                        AppText { anchors.verticalCenter: parent.verticalCenter; text: card.offer ? "خرید" : "دعوت"; weight: Font.ExtraBold; color: "white" }
                        Icon { anchors.verticalCenter: parent.verticalCenter; name: "chevron_left"; size: 18; color: "white" }
                    }
                    leftPadding: 14
                    rightPadding: 10
                }
                Rectangle {
                    id: stateBox
                    objectName: "campaignState_" + card.index
                    visible: card.finished
                    anchors.fill: parent
                    radius: 24
                    color: "transparent"
                    border.width: 1.3
                    readonly property color tint: card.look === CampaignsModel.Done ? "#22C55E" : "#8A97B8"
                    border.color: tint
                    Row {
                        anchors.centerIn: parent
                        spacing: 4
                        Icon { anchors.verticalCenter: parent.verticalCenter; name: card.look === CampaignsModel.Done ? "check_circle" : "lock"; size: 16; color: stateBox.tint }
                        AppText { anchors.verticalCenter: parent.verticalCenter; text: card.look === CampaignsModel.Done ? "دریافت شد" : "تمام شد"; size: 12.5; weight: Font.Bold; color: stateBox.tint }
                    }
                }
            }
            Column {
                width: parent.width - 88 - 72 - 24
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                AppText { width: parent.width; text: card.title; size: 15.5; weight: Font.ExtraBold; wrapMode: Text.WordWrap; opacity: card.finished ? 0.55 : 1 }
                AppText { width: parent.width; text: card.rule; size: 12.5; color: Theme.mutedText; wrapMode: Text.WordWrap }
                Row {
                    anchors.left: parent.left
                    spacing: 4
                    Icon { name: "redeem"; size: 16; color: "#FFC53D"; anchors.verticalCenter: parent.verticalCenter }
                    AppText { text: card.reward; size: 13; weight: Font.Bold; color: "#FFC53D"; anchors.verticalCenter: parent.verticalCenter }
                }
                AppText {
                    visible: card.body !== ""
                    width: parent.width
                    text: card.body
                    size: 12.5
                    lineHeightFactor: 1.6
                    wrapMode: Text.WordWrap
                    color: Theme.softText
                }
                // Progress of an open invitation campaign.
                Row {
                    visible: card.progress !== ""
                    anchors.left: parent.left
                    spacing: 8
                    Rectangle {
                        width: 120; height: 8; radius: 4
                        anchors.verticalCenter: parent.verticalCenter
                        color: Theme.withAlpha("white", 0.08)
                        GradientBox {
                            height: parent.height
                            radius: 4
                            width: parent.width * card.fraction
                            // The bar fills from the start side.
                            x: parent.LayoutMirroring.enabled ? parent.width - width : 0
                        }
                    }
                    AppText { objectName: "campaignProgress_" + card.index; text: card.progress; size: 12; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                }
                Flow {
                    visible: card.timeLeft !== "" || card.places !== ""
                    width: parent.width
                    spacing: 6
                    Rectangle {
                        visible: card.timeLeft !== ""
                        width: timeRow.implicitWidth + 16; height: 26; radius: 13
                        color: Theme.withAlpha("#F59E0B", 0.14)
                        Row {
                            id: timeRow
                            anchors.centerIn: parent
                            spacing: 4
                            Icon { name: "timer"; size: 14; color: "#F59E0B"; anchors.verticalCenter: parent.verticalCenter }
                            AppText { objectName: "campaignTimeLeft_" + card.index; text: card.timeLeft; size: 11.5; weight: Font.Bold; color: "#F59E0B"; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    Rectangle {
                        visible: card.places !== ""
                        width: placesRow.implicitWidth + 16; height: 26; radius: 13
                        color: Theme.withAlpha("#FFC53D", 0.14)
                        Row {
                            id: placesRow
                            anchors.centerIn: parent
                            spacing: 4
                            Icon { name: "group"; size: 14; color: "#FFC53D"; anchors.verticalCenter: parent.verticalCenter }
                            AppText { text: card.places; size: 11.5; weight: Font.Bold; color: "#FFC53D"; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                }
            }
            // The picture at the end.
            Image {
                width: 72; height: 72
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/assets/rewards/" + card.picture + ".webp"
                sourceSize.width: 144; sourceSize.height: 144
                opacity: card.look === CampaignsModel.SoldOut ? 0.5 : 1
                fillMode: Image.PreserveAspectFit
            }
        }
    }

    // The special offer's badge, on the top edge at the start.
    Rectangle {
        visible: card.offer
        anchors.left: parent.left
        anchors.leftMargin: 18
        y: 0
        width: badgeRow.implicitWidth + 18; height: 24; radius: 12
        color: "#FFC53D"
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 3
            Icon { name: "star"; size: 14; color: "#3A2A00"; anchors.verticalCenter: parent.verticalCenter }
            AppText { text: "پیشنهاد ویژه"; size: 11.5; weight: Font.ExtraBold; color: "#3A2A00"; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
