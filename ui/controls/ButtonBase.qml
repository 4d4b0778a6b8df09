import QtQuick
import QtQuick.Templates as T
import Zorvik.Kit

// The base of everything that can be pressed. A click, Space, Return or
// Enter emit `clicked`. `actionable` says whether the control acts at all;
// `busy` holds it while its work runs. One that does not act (or is busy)
// takes no new focus, no presses, no keys and shows no hand cursor, but
// keeps the focus it has and leaves the controls inside it working, which
// `enabled: false` would not. `text` is what a screen reader says.
T.AbstractButton {
    id: control
    property bool actionable: true
    property bool busy: false
    property string iconName: ""
    readonly property bool live: enabled && actionable && !busy
    // The focus ring shows while, and only while, the keyboard brought the
    // focus here.
    readonly property bool focusShown: activeFocus && KeyFocus.mode

    Accessible.role: actionable ? Accessible.Button : Accessible.Pane
    Accessible.name: text
    // Busy keeps its place in the Tab order, and one that stops acting
    // keeps the focus it has until the focus moves on.
    focusPolicy: (enabled && actionable) || activeFocus ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: live

    // Space is the template's own (press and release); Return and Enter
    // click at once, as on a Windows dialog.
    // One that does not act passes them on (a card holding a field leaves
    // Enter to the form); a busy one keeps them.
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        if (!control.actionable)
            return
        if (!control.live)
            event.accepted = true
        else if (event.key !== Qt.Key_Space) {
            event.accepted = true
            control.clicked()
        }
    }
    // Presses, touches and the hand cursor. (No pointer handler may sit on
    // the control itself: one would make it take presses regardless.)
    onLiveChanged: KitBridge.acceptPresses(control, live)
    Component.onCompleted: KitBridge.acceptPresses(control, live)
}
