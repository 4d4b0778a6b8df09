import QtQuick
import Zorvik.Kit

// The secondary action button: outlined, transparent, faded while it does
// not act; its icon turns while it is busy.
ButtonBase {
    id: control
    property string label
    // Said by a screen reader (never drawn: the label is).
    text: label
    property color tint: Theme.mainText

    implicitWidth: Math.max(140, row.implicitWidth + 40)
    implicitHeight: 50
    opacity: live ? 1 : 0.5

    background: Rectangle {
        radius: 16
        color: control.pressed ? Theme.raisedSurface : "transparent"
        border.width: control.focusShown ? 2.5 : 1
        border.color: control.focusShown ? Theme.brandCyan : Theme.outline
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    contentItem: face
    Item {
        id: face
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Text {
                id: glyph
                visible: control.iconName !== ""
                text: control.iconName
                font.family: "Material Icons"
                font.pixelSize: 19
                color: control.tint
                anchors.verticalCenter: parent.verticalCenter
                // Turns while the button's work runs.
                RotationAnimator on rotation {
                    running: control.busy
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                    onRunningChanged: if (!running) glyph.rotation = 0
                }
            }
            AppText {
                text: control.label
                weight: Font.DemiBold
                color: control.tint
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
