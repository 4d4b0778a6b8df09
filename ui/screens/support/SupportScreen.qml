import QtQuick
import QtQuick.Templates as T
import QtQuick.Dialogs
import Zorvik.Kit
import Zorvik.Models

// The chat with support: the messages as bubbles, polled while the screen
// is open, and the composer with its picture button. The logic is
// SupportModel's; this lays it out.
Backdrop {
    id: screen
    objectName: "supportScreen"
    glow: 1.0
    focus: true
    Keys.onEscapePressed: Navigator.back()

    SupportModel {
        id: supportChat
        onToast: (text, error) => Toasts.show(text, error)
        onComposerSent: composer.text = ""
        onScrollToEnd: own => {
            if (own)
                list.following = true
            if (list.following)
                toEnd.restart()
        }
        onPickerWanted: picker.open()
        Component.onCompleted: fetch()
    }

    // After the next frame, a 250 ms ease-out scroll to the end; the
    // chat's first messages are shown at their end at once.
    Timer {
        id: toEnd
        interval: 16
        onTriggered: {
            if (!list.visible)
                return
            if (!list.opened) {
                list.opened = true
                list.snapToEnd()
                return
            }
            scrollAnimation.to = list.endY
            scrollAnimation.restart()
        }
    }
    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
        // Rows built on the way may have other heights than estimated.
        onFinished: if (list.following) list.snapToEnd()
    }

    FileDialog {
        id: picker
        objectName: "picturePicker"
        title: "ارسال عکس"
        nameFilters: ["عکس (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"]
        onAccepted: supportChat.sendPictureFile(selectedFile)
    }

    Column {
        id: frame
        width: Math.min(parent.width, 640)
        height: parent.height
        x: (parent.width - width) / 2

        // Header.
        Item {
            id: header
            width: parent.width
            height: 64
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                BackButton {
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: Navigator.back()
                }
                Column {
                    // (A column does not mirror: the texts take its width.)
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(title.implicitWidth, subtitle.implicitWidth)
                    AppText { id: title; width: parent.width; text: "پشتیبانی"; size: 20; weight: Font.ExtraBold }
                    AppText { id: subtitle; width: parent.width; text: "پاسخ‌ها همین‌جا نمایش داده می‌شوند"; size: 12; color: Theme.mutedText }
                }
            }
            Pressable {
                objectName: "supportTelegramButton"
                text: "پشتیبانی در تلگرام"
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                width: 44; height: 44
                circle: true
                onClicked: supportChat.openSupportTelegram()
                Icon { width: 44; height: 44; name: "send"; color: Theme.mutedText }
            }
        }

        // The messages.
        Item {
            width: parent.width
            height: frame.height - header.height - composerBar.height

            Spinner {
                objectName: "supportLoading"
                visible: !supportChat.loaded && supportChat.loadError === ""
                anchors.centerIn: parent
                width: 34; height: 34
                color: Theme.brandCyan
            }

            Column {
                objectName: "supportError"
                visible: !supportChat.loaded && supportChat.loadError !== ""
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 12
                Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "wifi_off"; size: 56; color: Theme.mutedText }
                AppText {
                    objectName: "supportErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.mutedText
                    text: supportChat.loadError
                }
                Item { width: 1; height: 4 }
                GhostButton {
                    objectName: "supportRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: "تلاش دوباره"
                    iconName: "refresh"
                    onClicked: supportChat.fetch()
                }
            }

            ListView {
                id: list
                objectName: "supportList"
                visible: supportChat.loaded
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                clip: true
                model: supportChat.messages
                boundsBehavior: Flickable.StopAtBounds

                // The list keeps to its newest message while the user is
                // there; scrolling up to read lets go of it, coming back
                // to the end takes it up again. Where the end is, is only
                // known once the rows there are built: whenever the
                // content's height changes, the view goes to it again.
                property bool following: true
                property bool opened: false
                readonly property real endY: originY + Math.max(0, contentHeight - height)
                function atEnd() { return contentY >= endY - 24 }
                function snapToEnd() {
                    // Twice: building the last rows corrects the estimate
                    // the first one went by.
                    positionViewAtEnd()
                    positionViewAtEnd()
                }
                onContentHeightChanged: if (opened && following && !scrollAnimation.running) snapSoon.restart()
                onHeightChanged: if (opened && following && !scrollAnimation.running) snapSoon.restart()
                // Once the change is laid out.
                readonly property Timer snapSoon: Timer { interval: 0; onTriggered: list.snapToEnd() }
                onMovementStarted: {
                    scrollAnimation.stop()
                    following = false
                }
                onMovementEnded: following = atEnd()
                readonly property KeepFocusInView keepFocus: KeepFocusInView {
                    flickable: list
                    onMoved: list.following = list.atEnd()
                }
                header: Item {
                    width: list.width
                    height: welcome.height + 14 + 8
                    Panel {
                        id: welcome
                        objectName: "supportWelcome"
                        y: 8
                        width: parent.width
                        Row {
                            width: parent.width
                            spacing: 12
                            GradientBox {
                                id: disc
                                width: 46; height: 46; radius: 23
                                Icon { anchors.centerIn: parent; name: "headset_mic"; color: "white" }
                            }
                            AppText {
                                width: parent.width - disc.width - 12
                                anchors.verticalCenter: parent.verticalCenter
                                wrapMode: Text.WordWrap
                                size: 13.5
                                lineHeightFactor: 1.7
                                text: "سلام! سؤال یا مشکلتان را بنویسید؛ در صورت نیاز اسکرین‌شات هم بفرستید. پشتیبانی در اسرع وقت پاسخ می‌دهد."
                            }
                        }
                    }
                }
                footer: Item { width: 1; height: 12 }
                delegate: Bubble {
                    width: list.width
                    chat: supportChat
                    windowWidth: screen.width
                }
            }
        }

        // The composer.
        Rectangle {
            id: composerBar
            width: parent.width
            height: composerRow.height + 8 + 12
            color: Theme.withAlpha(Theme.sheetBackground, 0.92)
            Rectangle { width: parent.width; height: 1; color: Theme.outline }
            Row {
                id: composerRow
                x: 12
                y: 8
                width: parent.width - 24
                spacing: 8
                Pressable {
                    objectName: "pictureButton"
                    text: "ارسال عکس"
                    actionable: !supportChat.sending
                    width: 44; height: 48
                    circle: true
                    anchors.bottom: parent.bottom
                    onClicked: supportChat.pickImage()
                    Icon { anchors.centerIn: parent; name: "image"; color: Theme.mutedText }
                }
                Rectangle {
                    width: parent.width - 44 - 48 - 16
                    // One to five lines; beyond them the text scrolls.
                    height: Math.max(48, Math.min(composer.fullHeight, composer.topPadding + composer.bottomPadding + 5 * composer.lineStep))
                    anchors.bottom: parent.bottom
                    radius: 16
                    color: Theme.cardFill
                    border.width: composer.activeFocus ? 1.5 : 1
                    border.color: composer.activeFocus ? Theme.brandCyan : Theme.outline
                    Flickable {
                        id: composerScroll
                        anchors.fill: parent
                        contentHeight: composer.fullHeight
                        clip: true
                        interactive: contentHeight > height
                        T.TextArea {
                            id: composer
                            objectName: "composer"
                            Accessible.name: "پیام خود را بنویسید…"
                            width: composerScroll.width
                            // From one to five lines as the text grows.
                            readonly property real lineStep: 14 * 1.5625 // Vazirmatn's line spacing at 14 pixels
                            readonly property real fullHeight: Math.max(contentHeight, lineStep) + topPadding + bottomPadding
                            height: fullHeight
                            padding: 12
                            wrapMode: TextEdit.Wrap
                            color: Theme.mainText
                            selectionColor: Theme.focus
                            font.family: Theme.fontFamily
                            font.pointSize: 14 * 0.75
                            AppText {
                                // The hint, while nothing is typed.
                                visible: composer.text === "" && !composer.preeditText
                                x: composer.leftPadding
                                y: composer.topPadding
                                width: composer.width - composer.leftPadding - composer.rightPadding
                                text: "پیام خود را بنویسید…"
                                color: Theme.mutedText
                            }
                            onTextChanged: {
                                if (text.length > 2000) {
                                    const at = cursorPosition
                                    text = text.slice(0, 2000)
                                    cursorPosition = Math.min(at, 2000)
                                }
                            }
                            onCursorRectangleChanged: {
                                if (cursorRectangle.y < composerScroll.contentY)
                                    composerScroll.contentY = cursorRectangle.y
                                else if (cursorRectangle.y + cursorRectangle.height > composerScroll.contentY + composerScroll.height)
                                    composerScroll.contentY = cursorRectangle.y + cursorRectangle.height - composerScroll.height
                            }
                        }
                    }
                }
                ButtonBase {
                    id: sendButton
                    objectName: "sendButton"
                    text: "ارسال"
                    width: 48; height: 48
                    anchors.bottom: parent.bottom
                    busy: supportChat.sending
                    onClicked: supportChat.send(composer.text)
                    background: GradientBox { radius: 24 }
                    contentItem: Item {
                        Icon { anchors.centerIn: parent; visible: !supportChat.sending; name: "send"; color: "white"; size: 22 }
                        Spinner {
                            anchors.fill: parent
                            anchors.margins: 14
                            visible: supportChat.sending
                            strokeWidth: 2.2
                            color: "white"
                        }
                    }
                }
            }
        }
    }
}
