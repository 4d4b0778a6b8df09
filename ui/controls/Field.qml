import QtQuick
import QtQuick.Templates as T
import Zorvik.Kit

// A text field of the theme: filled with surface, rounded 16, padding 16,
// a floating label at the start, a cyan border while focused and a red one
// with a message below while in error. A filter function drops characters
// outside the allowed set as they are typed or pasted.
Column {
    id: field
    property alias text: input.text
    property alias input: input
    // With a filter the limit applies to the filtered text, so that a pasted
    // "ZV-DEMO-12345" keeps all twelve characters it is allowed.
    property int maximumLength: 32767
    property string hint
    // The hint as a placeholder (the TV code's "------"): shown in place
    // while the field is empty, gone once something is typed, never a label.
    property bool placeholder: false
    property string errorText: ""
    // Latin content (usernames, passwords, codes) runs left to right.
    property bool leftToRight: false
    property bool secret: false
    property bool revealed: false
    property var filter: null
    property bool centred: false
    property real letterSpacing: 0
    property real textSize: 15
    // An eye button at the end of the field toggles this.
    property bool showEye: false
    signal accepted()
    signal eyeToggled()

    spacing: 6
    width: 300

    T.TextField {
        id: input
        // "<field>Input", for the tests: the part that takes the focus.
        objectName: field.objectName !== "" ? field.objectName + "Input" : ""
        // Its hint is its name for a screen reader.
        Accessible.role: Accessible.EditableText
        Accessible.name: field.hint
        Accessible.passwordEdit: field.secret && !field.revealed
        width: field.width
        LayoutMirroring.enabled: !field.leftToRight && field.LayoutMirroring.enabled
        LayoutMirroring.childrenInherit: true
        readonly property bool floating: activeFocus || text.length > 0
        readonly property bool inError: field.errorText !== ""

        implicitHeight: 60
        // The eye sits at the field's end in the application's direction
        // (right to left: the left), whichever way the content runs; the
        // paddings are physical.
        readonly property bool eyeOnLeft: field.LayoutMirroring.enabled
        leftPadding: 16 + (field.showEye && eyeOnLeft ? 36 : 0)
        rightPadding: 16 + (field.showEye && !eyeOnLeft ? 36 : 0)
        topPadding: 26
        bottomPadding: 10
        color: Theme.mainText
        selectionColor: Theme.focus
        selectedTextColor: Theme.mainText
        font.family: Theme.fontFamily
        font.pointSize: field.textSize * 0.75
        font.letterSpacing: field.letterSpacing
        // Aligned to the start; mirroring turns the left into the right.
        horizontalAlignment: field.centred ? TextInput.AlignHCenter : TextInput.AlignLeft
        verticalAlignment: TextInput.AlignVCenter
        echoMode: field.secret && !field.revealed ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
        selectByMouse: true
        maximumLength: field.filter ? 32767 : field.maximumLength
        onAccepted: field.accepted()
        onTextEdited: {
            if (!field.filter)
                return
            const clean = field.filter(text).slice(0, field.maximumLength)
            if (clean !== text) {
                const back = text.length - clean.length
                const at = Math.max(0, cursorPosition - back)
                text = clean
                cursorPosition = Math.min(at, clean.length)
            }
        }

        background: Rectangle {
            radius: 16
            color: Theme.surface
            border.width: input.activeFocus ? 1.4 : 1
            border.color: input.inError ? Theme.danger : (input.activeFocus ? Theme.brandCyan : Theme.outline)
        }

        AppText {
            objectName: "fieldLabel"
            // The label sits at the start of the field and floats up once
            // there is text or focus.
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: input.leftPadding
            anchors.rightMargin: input.rightPadding
            readonly property bool up: input.floating && !field.placeholder
            visible: !field.placeholder || input.text.length === 0
            y: up ? 8 : (input.height - height) / 2
            text: field.hint
            color: input.inError ? Theme.danger : (input.activeFocus && !field.placeholder ? Theme.brandCyan : Theme.mutedText)
            size: up ? 11.5 : (field.placeholder ? field.textSize : 14)
            font.letterSpacing: field.placeholder ? field.letterSpacing : 0
            // On the application's start side (right to left: the right),
            // whichever way the content runs; a centred field's placeholder
            // in its middle.
            horizontalAlignment: field.placeholder && field.centred ? Text.AlignHCenter
                                 : input.LayoutMirroring.enabled ? Text.AlignLeft
                                 : (field.LayoutMirroring.enabled ? Text.AlignRight : Text.AlignLeft)
            Behavior on y { NumberAnimation { duration: 120 } }
        }

        Pressable {
            objectName: "eyeButton"
            text: field.revealed ? "پنهان کردن رمز" : "نمایش رمز"
            visible: field.showEye
            anchors.verticalCenter: parent.verticalCenter
            // A physical place: an explicit x is never mirrored.
            x: input.eyeOnLeft ? 8 : parent.width - width - 8
            width: 36; height: 36
            circle: true
            actionable: field.showEye
            onClicked: field.eyeToggled()
            Icon {
                width: 36; height: 36
                name: field.revealed ? "visibility_off" : "visibility"
                size: 22
                color: Theme.mutedText
            }
        }
    }

    AppText {
        objectName: "fieldError"
        visible: field.errorText !== ""
        width: field.width
        leftPadding: 12
        rightPadding: 12
        text: field.errorText
        color: Theme.danger
        size: 12
        wrapMode: Text.WordWrap
    }
}
