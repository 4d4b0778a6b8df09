import QtQuick
import Zorvik.Kit
import Zorvik.Models

// The service's news as cards. Everything is marked seen after each reload,
// while the cards that were new keep their look for the whole visit.
Backdrop {
    id: screen
    objectName: "announcementsScreen"
    // Escape leaves the screen, as the back button does.
    focus: true
    Keys.onEscapePressed: Navigator.back()

    AnnouncementsModel {
        id: news
        Component.onCompleted: startReload()
    }

    // The pull-to-refresh indicator, while the list is pulled down.
    Rectangle {
        objectName: "newsRefreshIndicator"
        visible: list.contentY - list.originY < -10
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12 + Math.min(60, Math.max(0, list.originY - list.contentY) / 2)
        width: 40; height: 40; radius: 20
        color: Theme.raisedSurface
        border.width: 1
        border.color: Theme.outline
        z: 5
        Spinner {
            anchors.centerIn: parent
            width: 22; height: 22
            strokeWidth: 2.5
            color: Theme.brandCyan
            running: parent.visible
        }
    }

    ListView {
        id: list
        objectName: "newsList"
        anchors.fill: parent
        // The cards' column: centred, at most 560 wide.
        readonly property real columnWidth: Math.min(width - 36, 560)
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        onDragEnded: if (contentY - originY < -70) news.startReload()
        model: news.cards
        footer: Item { width: 1; height: 24 }

        header: Column {
            id: column
            width: list.columnWidth
            x: (list.width - width) / 2
            topPadding: 8
            Row {
                anchors.left: parent.left // the start side, mirrored
                height: 48
                spacing: 4
                BackButton {
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: Navigator.back()
                }
                AppText { text: "اعلان‌ها"; size: 20; weight: Font.ExtraBold; anchors.verticalCenter: parent.verticalCenter }
            }
            Item { width: 1; height: 10 }

            Item {
                visible: news.loading
                width: parent.width
                height: 120
                Spinner {
                    objectName: "newsLoading"
                    y: 80
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 32; height: 32
                    color: Theme.brandCyan
                    running: parent.visible
                }
            }
            Column {
                objectName: "newsEmpty"
                visible: !news.loading && news.empty
                width: parent.width
                Item { width: 1; height: 90 }
                Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "notifications_none"; size: 64; color: Theme.mutedText }
                Item { width: 1; height: 12 }
                AppText { anchors.horizontalCenter: parent.horizontalCenter; text: "فعلاً اعلانی نیست"; size: 15; color: Theme.mutedText }
            }
        }

            delegate: Item {
                    id: slot
                    required property var model
                    readonly property bool fresh: model.isNew
                    readonly property bool pinned: model.pinned
                    width: list.width
                    height: card.height + 12
                    Panel {
                        id: card
                        objectName: "newsCard" + slot.model.id
                        x: (slot.width - width) / 2
                        width: list.columnWidth
                        inset: 16
                        borderColor: slot.fresh ? Theme.withAlpha(Theme.brandCyan, 0.55)
                                                : (slot.pinned ? Theme.withAlpha(Theme.brandBlue, 0.5) : Theme.outline)
                        Column {
                            width: parent.width
                            Item {
                                width: parent.width
                                height: Math.max(38, head.implicitHeight)
                                Item {
                                    id: disc
                                    width: 38; height: 38
                                    anchors.left: parent.left // the start side, mirrored
                                    Rectangle { anchors.fill: parent; radius: 19; color: Theme.raisedSurface; visible: !slot.fresh && !slot.pinned }
                                    GradientBox { anchors.fill: parent; radius: 19; visible: slot.fresh || slot.pinned }
                                    Icon { anchors.centerIn: parent; size: 20; color: Theme.onPrimary; name: slot.pinned ? "push_pin" : "campaign" }
                                }
                                Column {
                                    id: head
                                    anchors.left: disc.right
                                    anchors.leftMargin: 12
                                    anchors.right: parent.right
                                    spacing: 2
                                    AppText {
                                        width: parent.width
                                        text: slot.model.title
                                        size: 16
                                        weight: Font.ExtraBold
                                        lineHeightFactor: 1.5
                                        wrapMode: Text.WordWrap
                                    }
                                    Row {
                                        anchors.left: parent.left
                                        spacing: 8
                                        AppText { text: slot.model.ago; size: 12; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                                        Rectangle {
                                            objectName: "newTag"
                                            visible: slot.fresh
                                            width: tag.implicitWidth + 16
                                            height: tag.implicitHeight + 2
                                            radius: 8
                                            color: Theme.withAlpha(Theme.brandCyan, 0.15)
                                            anchors.verticalCenter: parent.verticalCenter
                                            AppText { id: tag; anchors.centerIn: parent; text: "جدید"; size: 11; weight: Font.Bold; color: Theme.brandCyan }
                                        }
                                    }
                                }
                            }
                            Item { width: 1; height: 12 }
                            TextEdit {
                                objectName: "newsBody"
                                width: parent.width
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                // Escaped in the model; rich text only for the line height.
                                textFormat: TextEdit.RichText
                                text: slot.model.bodyHtml
                                color: Theme.mainText
                                selectionColor: Theme.focus
                                font.family: Theme.fontFamily
                                font.pointSize: 14.5 * 0.75
                            }
                            Item { width: 1; height: 12; visible: slot.model.link !== "" }
                            TextLink {
                                objectName: "newsLink"
                                anchors.left: parent.left
                                visible: slot.model.link !== ""
                                label: "مشاهده"
                                iconName: "open_in_new"
                                onClicked: news.open(slot.model.link)
                            }
                        }
                    }
                }
    }
}
