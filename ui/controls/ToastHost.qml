import QtQuick
import QtQuick.Templates as T
import Zorvik.Kit

// The one snack message of the window: shown by Toasts.show(text, error),
// floating above the content at the bottom; a new message replaces the one
// shown at once instead of waiting behind it. It lives in the window's
// overlay above every sheet and dialog (they are there too); a tap on it
// reaches what is below.
Item {
    id: host
    anchors.fill: parent
    property int displayMs: 4000
    readonly property Item snack: snack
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

    // A plain item of the overlay rather than a popup, and one that takes
    // no input: a popup takes every press inside it (and an open modal
    // sheet takes every press on an item of the overlay that is not its
    // own), so a toast over the chat's send button or a sheet's control
    // would eat the tap meant for it. Taps go through to what is below; the
    // toast goes after its time or for the next one.
    // (Asked of the host, which is in the window from the start: the layer
    // is not, until it has its parent.)
    readonly property Item overlay: T.Overlay.overlay
    Item {
        id: layer
        parent: host.overlay
        z: 1000
        width: parent ? Math.min(parent.width - 32, 560) : 428
        height: snack.implicitHeight
        x: parent ? (parent.width - width) / 2 : 16
        y: parent ? parent.height - height - 20 : 0
        visible: snack.opacity > 0
        enabled: false

        Rectangle {
            id: snack
            width: parent.width
            objectName: "toast"
            // The overlay is outside the root's mirroring: right to left here too.
            LayoutMirroring.enabled: KitBridge.rightToLeft
            LayoutMirroring.childrenInherit: true
            opacity: host.shown ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
            implicitWidth: layer.width
            implicitHeight: row.implicitHeight + 28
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
                // Made with the first message: the icon font is not needed
                // for the window's first frame.
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    active: host.shownCount > 0
                    sourceComponent: Icon {
                        objectName: "toastIcon"
                        size: 20
                        name: host.error ? "error" : "check_circle"
                        color: host.error ? Theme.danger : Theme.success
                    }
                }
                AppText {
                    objectName: "toastText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 30
                    text: host.text
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
