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
