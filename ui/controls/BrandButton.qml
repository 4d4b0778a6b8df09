import QtQuick
import QtQuick.Window
import Zorvik.Kit

// The primary action button: brand gradient, white label, a spinner while
// loading (taps ignored, drawn at 60 %), a white border while the keyboard
// has brought the focus here.
ButtonBase {
    id: control
    property string label
    // Said by a screen reader (never drawn: the label is).
    text: label
    // Busy, with a spinner instead of the label (or, without `spins`, with
    // the label, which then says it is busy itself: "...").
    property alias loading: control.busy
    property bool spins: true

    implicitWidth: Math.max(160, row.implicitWidth + 48)
    implicitHeight: 54
    opacity: loading ? 0.6 : 1

    background: backdrop
    contentItem: face

    Item {
        id: backdrop
        // A soft shadow 8 below, blurred 22 around: drawn once for the
        // button's size and colour, not blurred again every frame.
        Image {
            objectName: "shadow"
            readonly property int blur: 22
            readonly property color shade: control.focusShown ? Theme.withAlpha(Theme.brandCyan, 0.7)
                                                               : Theme.withAlpha(Theme.brandBlue, 0.35)
            // "#aarrggbb" when translucent; the provider takes the digits.
            readonly property string shadeDigits: String(shade).substring(1)
            x: -blur
            y: -blur + 8
            width: backdrop.width + 2 * blur
            height: backdrop.height + 2 * blur
            visible: backdrop.width > 0 && backdrop.height > 0
            source: visible ? "image://shadow/" + backdrop.width + "x" + backdrop.height + "/18/" + blur + "/" + shadeDigits : ""
            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
            sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
            cache: true
        }
        GradientBox {
            id: fill
            anchors.fill: parent
            radius: 18
        }
        Rectangle {
            objectName: "focusBorder"
            anchors.fill: parent
            radius: 18
            color: "transparent"
            border.width: 2.5
            border.color: Theme.onPrimary
            visible: control.focusShown
        }
        Rectangle {
            // Ink: a soft flash while pressed.
            anchors.fill: parent
            radius: 18
            color: Theme.onPrimary
            opacity: control.pressed && !control.loading ? 0.12 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
    }

    Item {
        id: face
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            visible: !control.loading || !control.spins
            Text {
                visible: control.iconName !== ""
                text: control.iconName
                font.family: "Material Icons"
                font.pixelSize: 20
                color: Theme.onPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                text: control.label
                size: 16
                weight: Font.Bold
                color: Theme.onPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Spinner {
            objectName: "spinner"
            anchors.centerIn: parent
            width: 24
            height: 24
            visible: control.loading && control.spins
        }
    }
}
