import QtQuick
import QtQuick.Controls
import Zorvik.Kit

// A home banner: a tinted disc with an icon, a title and a text, an
// optional action pill and a close cross.
Panel {
    id: banner
    property color tone: Theme.warning
    property bool branded: false
    property string iconName
    property string title
    property string message
    property string actionLabel: ""
    property bool wrapText: false
    signal act()
    signal closed()

    leftPadding: 14
    rightPadding: 6
    topPadding: 12
    bottomPadding: 12
    borderColor: Theme.withAlpha(tone, branded ? 0.45 : 0.55)
    text: title

    Item {
        width: parent.width
        height: Math.max(38, texts.implicitHeight)
        Item {
            id: disc
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 38; height: 38
            Rectangle { anchors.fill: parent; radius: 19; visible: !banner.branded; color: Theme.withAlpha(banner.tone, 0.16) }
            GradientBox { anchors.fill: parent; radius: 19; visible: banner.branded }
            Icon { anchors.centerIn: parent; name: banner.iconName; size: 21; color: banner.branded ? Theme.onPrimary : banner.tone }
        }
        Column {
            id: texts
            anchors.left: disc.right
            anchors.leftMargin: 12
            anchors.right: action.visible ? action.left : close.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            AppText {
                objectName: banner.objectName + "Title"
                width: parent.width
                text: banner.title
                weight: Font.ExtraBold
                elide: Text.ElideRight
            }
            AppText {
                objectName: banner.objectName + "Text"
                width: parent.width
                text: banner.message
                size: 12.5
                color: Theme.mutedText
                wrapMode: banner.wrapText ? Text.WordWrap : Text.NoWrap
                elide: banner.wrapText ? Text.ElideNone : Text.ElideRight
                maximumLineCount: banner.wrapText ? 4 : 1
            }
        }
        Pressable {
            id: action
            objectName: banner.objectName + "Action"
            visible: banner.actionLabel !== ""
            anchors.right: close.left
            anchors.verticalCenter: parent.verticalCenter
            ringRadius: 12
            actionable: visible
            onClicked: banner.act()
            text: banner.actionLabel
            implicitWidth: actionText.implicitWidth + 28
            implicitHeight: actionText.implicitHeight + 16
            Rectangle {
                width: action.implicitWidth
                height: action.implicitHeight
                radius: 12
                color: banner.tone
                AppText { id: actionText; anchors.centerIn: parent; text: banner.actionLabel; weight: Font.ExtraBold; color: Theme.onPrimary }
            }
        }
        Pressable {
            id: close
            objectName: banner.objectName + "Close"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 36; height: 36
            circle: true
            onClicked: {
                // The keyboard goes on to what follows the banner, not with
                // the banner out of sight.
                if (close.activeFocus) {
                    let next = close.nextItemInFocusChain(true)
                    const inBanner = item => {
                        for (let p = item; p; p = p.parent)
                            if (p === banner)
                                return true
                        return false
                    }
                    for (let i = 0; next && i < 50 && inBanner(next); ++i)
                        next = next.nextItemInFocusChain(true)
                    if (next)
                        next.forceActiveFocus(Qt.TabFocusReason)
                }
                banner.closed()
            }
            text: "بستن"
            ToolTip.visible: hovered
            ToolTip.text: "بستن"
            Icon { width: 36; height: 36; name: "close"; size: 20; color: Theme.mutedText }
        }
    }
}
