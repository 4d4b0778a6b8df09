import QtQuick
import QtQuick.Templates as T
import Zorvik.Kit

// A modal bottom sheet: the window's width up to 640 (centred in a wide
// window, as a desktop sheet is), sliding up from the bottom edge, rounded 28 at the top, on the sheet background. Closes on Escape and
// a tap outside. The sheet sets its height and its content.
T.Popup {
    id: sheet
    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 640) : 460
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height : 0
    padding: 0

    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent.height; to: sheet.parent.height - sheet.height; duration: 220; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "y"; to: sheet.parent.height; duration: 180 } }
    T.Overlay.modal: Rectangle { color: Theme.withAlpha(Theme.pageBackground, 0.6) }
    // Closed, it gives the keyboard back to the control that opened it.
    readonly property FocusReturn focusReturn: FocusReturn { popup: sheet }
    background: Rectangle {
        color: Theme.sheetBackground
        radius: 28
        // Only the top corners are rounded.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 28; color: Theme.sheetBackground }
    }
}
