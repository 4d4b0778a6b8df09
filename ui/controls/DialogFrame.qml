import QtQuick
import QtQuick.Templates as T
import Zorvik.Kit

// The modal dialog frame the screens share: 24 from the window edges,
// rounded 28, sheet background with a 1-pixel outline, a centred column of
// content whose buttons fill the width. Closes on a tap outside or Escape.
T.Dialog {
    id: dialog
    default property alias body: column.data
    property alias gap: column.spacing

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 440)
    // The scrolling content reaches this far past the column on every
    // side, so the buttons' shadows are drawn whole, not cut at its edge.
    readonly property real bleed: 16
    leftPadding: 22 - bleed
    rightPadding: 22 - bleed
    topPadding: 26 - bleed
    bottomPadding: 18 - bleed
    implicitHeight: Math.min(column.implicitHeight + 2 * bleed + topPadding + bottomPadding, parent ? parent.height - 48 : 800)

    background: Rectangle {
        radius: 28
        color: Theme.sheetBackground
        border.width: 1
        border.color: Theme.outline
    }
    T.Overlay.modal: Rectangle { color: Theme.withAlpha(Theme.pageBackground, 0.6) }
    // Closed, it gives the keyboard back to the control that opened it.
    readonly property FocusReturn focusReturn: FocusReturn { popup: dialog }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }

    Flickable {
        id: dialogScroll
        // The control Tab brings stays in view.
        readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: dialogScroll }
        anchors.fill: parent
        objectName: "dialogContent"
        clip: true
        contentHeight: column.implicitHeight + 2 * dialog.bleed
        implicitHeight: contentHeight
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            x: dialog.bleed
            y: dialog.bleed
            width: parent.width - 2 * dialog.bleed
            // Popups live in the window's overlay, outside the mirrored root:
            // they take the application's direction here.
            LayoutMirroring.enabled: KitBridge.rightToLeft
            LayoutMirroring.childrenInherit: true
            spacing: 10
        }
    }
}
