import QtQuick
import QtQuick.Templates as T

// Gives the keyboard back to the control that had it when a popup opened,
// once the popup has closed: unless the focus has gone on meanwhile to
// something that is not just a container of that control (a screen opened
// from the popup, say), or the control is no longer there to take it.
QtObject {
    id: keeper
    required property T.Popup popup
    // Holds the opener over a close that is not the end (a sheet stepping
    // aside while a screen is shown over it).
    property bool holding: false
    property Item opener: null

    function within(outer, item) {
        for (let i = item; i; i = i.parent)
            if (i === outer)
                return true
        return false
    }

    property Connections watch: Connections {
        target: keeper.popup
        function onAboutToShow() {
            if (keeper.opener)
                return
            const window = keeper.popup.parent ? keeper.popup.parent.Window.window : null
            const focused = window ? window.activeFocusItem : null
            if (focused && !keeper.within(keeper.popup.contentItem.parent, focused))
                keeper.opener = focused
        }
        function onClosed() {
            if (keeper.holding)
                return
            const opener = keeper.opener
            keeper.opener = null
            if (!opener || !opener.visible || !opener.enabled)
                return
            const window = opener.Window.window
            const now = window ? window.activeFocusItem : null
            if (now && now !== opener && !keeper.within(now, opener) && !keeper.within(keeper.popup.contentItem.parent, now))
                return
            opener.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
