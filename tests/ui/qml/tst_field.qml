import QtQuick
import QtTest
import Zorvik.Kit

TestCase {
    id: root
    name: "Field"
    width: 460
    height: 300
    visible: true
    when: windowShown

    Component {
        id: code
        Column {
            property alias field: field
            property alias source: source
            Field {
                id: field
                leftToRight: true
                maximumLength: 12
                filter: text => text.replace(/[^A-Za-z0-9]/g, "")
            }
            TextInput { id: source }
        }
    }
    Component {
        id: plain
        Field { maximumLength: 5 }
    }
    Component {
        id: rightToLeft
        Item {
            property alias password: password
            property alias name: name
            width: 300; height: 200
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            Column {
                Field { id: password; width: 300; leftToRight: true; secret: true; showEye: true; hint: "رمز" }
                Field { id: name; width: 300; showEye: true; hint: "نام" }
            }
        }
    }

    function child(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = child(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // Right to left, the eye is at the field's end (the left) for Latin and
    // Persian content alike, and the text keeps clear of it.
    function test_theEyeIsAtTheFieldsEnd() {
        const s = createTemporaryObject(rightToLeft, root)
        for (const f of [s.password, s.name]) {
            const eye = child(f, "eyeButton")
            verify(eye.visible)
            const at = eye.mapToItem(f, 0, 0)
            verify(at.x < f.width / 2, "eye at " + at.x)
            verify(f.input.leftPadding >= at.x + eye.width)
            compare(f.input.rightPadding, 16)
        }
    }

    // A password is masked with the bullet "•", one a character; the eye
    // shows it as typed.
    function test_aPasswordIsMaskedWithBullets() {
        const s = createTemporaryObject(rightToLeft, root)
        s.password.text = "abc12"
        compare(s.password.input.displayText, "\u2022\u2022\u2022\u2022\u2022")
        s.password.revealed = true
        compare(s.password.input.displayText, "abc12")
    }

    Component {
        id: tvCode
        Field { width: 300; hint: "------"; placeholder: true; centred: true; leftToRight: true; textSize: 22; letterSpacing: 8 }
    }

    // A placeholder hint stays in place while the field is empty, focused
    // or not, and is gone once digits are typed: it never floats up as a
    // label of dashes.
    function test_aPlaceholderNeverFloats() {
        const f = createTemporaryObject(tvCode, root)
        const label = child(f, "fieldLabel")
        verify(label.visible)
        const resting = label.y
        verify(resting > 8)
        f.input.forceActiveFocus()
        wait(200)
        compare(label.y, resting)
        verify(label.visible)
        f.text = "123"
        verify(!label.visible)
        f.text = ""
        verify(label.visible)
        compare(label.y, resting)
    }

    // Pastes through the clipboard, as a user would.
    function paste(scene, text) {
        scene.source.text = text
        scene.source.selectAll()
        scene.source.copy()
        scene.field.input.forceActiveFocus()
        scene.field.input.paste()
    }

    function test_aPastedCodeIsFilteredBeforeItIsCut() {
        const s = createTemporaryObject(code, root)
        paste(s, "ZV-DEMO-12345")
        compare(s.field.text, "ZVDEMO12345")
        // Past the limit after filtering: cut to twelve.
        s.field.text = ""
        paste(s, "AB-CD-EF-GH-IJ-KL-MN")
        compare(s.field.text, "ABCDEFGHIJKL")
        // Typed one at a time: the thirteenth character is refused.
        s.field.text = ""
        s.field.input.forceActiveFocus()
        for (const c of "ABCDEFGHIJKLM")
            keyClick(c)
        compare(s.field.text, "ABCDEFGHIJKL")
    }

    function test_withoutAFilterTheLimitIsTheInputs() {
        const f = createTemporaryObject(plain, root)
        f.input.forceActiveFocus()
        for (const c of "abcdefg")
            keyClick(c)
        compare(f.text, "abcde")
    }
}
