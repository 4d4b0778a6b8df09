import QtQuick
import Zorvik.Kit
import Zorvik.Models

// One message: a day label when it starts a day, then its bubble, on the
// start side for the user's own, on the end side for support's.
Column {
    id: row
    required property SupportModel chat
    required property real windowWidth
    required property int index
    required property var messageId
    required property bool fromUser
    required property string text
    required property string textHtml
    required property bool hasImage
    required property string time
    required property string day
    required property int picture
    required property string pictureSource
    required property int pictureHeight
    objectName: "message_" + messageId
    spacing: 0

    // The day label, centred.
    Item {
        visible: row.day !== ""
        width: row.width
        height: visible ? dayPill.height + 16 : 0
        Rectangle {
            id: dayPill
            objectName: "dayLabel_" + row.messageId
            anchors.centerIn: parent
            width: dayText.implicitWidth + 24
            height: dayText.implicitHeight + 8
            radius: 10
            color: Theme.surface
            border.width: 1
            border.color: Theme.outline
            AppText { id: dayText; anchors.centerIn: parent; text: row.day; size: 11.5; color: Theme.mutedText }
        }
    }

    Item {
        width: row.width
        height: bubble.height + 8
        Item {
            id: bubble
            // The user's on the start side (right), support's on the end.
            anchors.left: row.fromUser ? parent.left : undefined
            anchors.right: row.fromUser ? undefined : parent.right
            readonly property real widest: Math.min(row.width, row.windowWidth * 0.78)
            width: Math.min(widest, Math.max(content.implicitWidth, 80) + 24)
            height: content.implicitHeight + 16

            // Corners: 18, but 4 at the bottom on the side it hangs from
            // (the start side, mirrored by the layout, for the user's).
            readonly property bool cornerOnRight: row.fromUser === row.LayoutMirroring.enabled
            Canvas {
                id: shape
                anchors.fill: parent
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const c = getContext("2d")
                    c.reset()
                    const w = width, h = height
                    const bl = bubble.cornerOnRight ? 18 : 4, br = bubble.cornerOnRight ? 4 : 18
                    c.beginPath()
                    c.moveTo(18, 0.5)
                    c.lineTo(w - 18, 0.5)
                    c.arcTo(w - 0.5, 0.5, w - 0.5, 18, 17.5)
                    c.lineTo(w - 0.5, h - br)
                    c.arcTo(w - 0.5, h - 0.5, w - br, h - 0.5, br - 0.5)
                    c.lineTo(bl, h - 0.5)
                    c.arcTo(0.5, h - 0.5, 0.5, h - bl, bl - 0.5)
                    c.lineTo(0.5, 18)
                    c.arcTo(0.5, 0.5, 18, 0.5, 17.5)
                    c.closePath()
                    if (row.fromUser) {
                        // The brand gradient, from the bottom-left corner.
                        const g = c.createLinearGradient(0, h, w, 0)
                        g.addColorStop(0, Theme.brandBlue)
                        g.addColorStop(1, Theme.brandCyan)
                        c.fillStyle = g
                        c.fill()
                    } else {
                        c.fillStyle = Theme.raisedSurface
                        c.fill()
                        c.strokeStyle = Theme.outline
                        c.lineWidth = 1
                        c.stroke()
                    }
                }
            }

            Column {
                id: content
                x: 12
                y: 10
                width: bubble.width - 24
                spacing: 0
                // Aligned to the start (a column does not mirror: each is
                // anchored to the start side, which the layout mirrors).
                AppText {
                    anchors.left: parent.left
                    visible: !row.fromUser
                    text: "پشتیبانی"
                    size: 12
                    weight: Font.ExtraBold
                    color: Theme.brandCyan
                    bottomPadding: 4
                }
                SupportImage {
                    anchors.left: parent.left
                    visible: row.hasImage
                    wanted: row.hasImage
                    chat: row.chat
                    messageId: row.messageId
                    state: row.picture
                    source: row.pictureSource
                    shownHeight: row.pictureHeight
                }
                TextEdit {
                    anchors.left: parent.left
                    objectName: "messageText_" + row.messageId
                    visible: row.text !== ""
                    width: Math.min(implicitWidth, bubble.widest - 24)
                    // Rich text only for its fixed line pitch (1.7 of 14
                    // pixels); the message itself is escaped.
                    text: row.textHtml
                    textFormat: TextEdit.RichText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: row.fromUser ? "white" : Theme.mainText
                    selectionColor: Theme.focus
                    font.family: Theme.fontFamily
                    font.pointSize: 14 * 0.75
                }
                Item { width: 1; height: 2 }
                AppText {
                    anchors.left: parent.left
                    text: row.time
                    size: 10.5
                    color: row.fromUser ? Theme.withAlpha("white", 0.7) : Theme.mutedText
                }
            }
        }
    }
}
