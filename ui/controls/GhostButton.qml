import QtQuick
import QtQuick.Templates as T
import Zorvik.Kit

// The secondary action button: outlined, transparent, disabled without an
// action.
T.AbstractButton {
    id: control
    property string label
    // Said by a screen reader (never drawn: the label is).
    text: label
    Accessible.role: Accessible.Button
    Accessible.name: label
    property string iconName: ""
    property var tapAction: null
    property color tint: Theme.mainText

    enabled: tapAction !== null
    implicitWidth: Math.max(140, row.implicitWidth + 40)
    implicitHeight: 50
    opacity: enabled ? 1 : 0.5
    focusPolicy: enabled ? Qt.StrongFocus : Qt.NoFocus
    onClicked: if (tapAction) tapAction()
    Keys.onReturnPressed: if (tapAction) tapAction()
    Keys.onEnterPressed: if (tapAction) tapAction()

    background: Rectangle {
        radius: 16
        color: control.pressed ? Theme.raisedSurface : "transparent"
        border.width: (control.activeFocus && KeyFocus.mode) ? 2.5 : 1
        border.color: (control.activeFocus && KeyFocus.mode) ? Theme.brandCyan : Theme.outline
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Text {
                visible: control.iconName !== ""
                text: control.iconName
                font.family: "Material Icons"
                font.pixelSize: 19
                color: control.tint
                anchors.verticalCenter: parent.verticalCenter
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
