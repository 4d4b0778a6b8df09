import QtQuick
import Zorvik.Kit

// The one snack message of the window: shown by Toasts.show(text, error),
// floating above the content at the bottom; a new message replaces the one
// shown at once instead of waiting behind it.
Item {
    id: host
    anchors.fill: parent
    z: 1000
    property int displayMs: 4000
    property string text: ""
    property bool error: false
    property bool shown: false
    // How many messages have been shown, for tests.
    property int shownCount: 0

    function show(message, isError) {
        hideTimer.stop()
        host.shown = false // the previous one goes first
        host.text = message
        host.error = !!isError
        host.shown = true
        host.shownCount++
        hideTimer.restart()
    }

    Connections {
        target: Toasts
        function onRequested(text, error) { host.show(text, error) }
    }
    Timer { id: hideTimer; interval: host.displayMs; onTriggered: host.shown = false }

    Rectangle {
        id: snack
        objectName: "toast"
        visible: opacity > 0
        opacity: host.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: Math.min(parent.width - 32, 560)
        height: row.implicitHeight + 28
        radius: 14
        color: Theme.raisedSurface
        border.width: 1
        border.color: Theme.outline

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 10
            Icon {
                objectName: "toastIcon"
                anchors.verticalCenter: parent.verticalCenter
                size: 20
                name: host.error ? "error" : "check_circle"
                color: host.error ? Theme.danger : Theme.success
            }
            AppText {
                objectName: "toastText"
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - 30
                text: host.text
                wrapMode: Text.WordWrap
            }
        }
        TapHandler { onTapped: host.shown = false }
    }
}
