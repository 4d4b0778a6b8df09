import QtQuick
import QtTest
import Zorvik.Kit

TestCase {
    name: "Flag"
    width: 200
    height: 200
    visible: true
    when: windowShown

    Component { id: flag; Flag { diameter: 40 } }

    function child(item, name) {
        for (let i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === name)
                return item.children[i]
        return null
    }

    function test_codes_data() {
        return [
            { tag: "de", code: "de", picture: true },
            { tag: "upper", code: "IR", picture: true },
            { tag: "XX", code: "XX", picture: false },
            { tag: "empty", code: "", picture: false },
            { tag: "three letters", code: "deu", picture: false },
        ]
    }
    function test_codes(data) {
        const f = createTemporaryObject(flag, this, { code: data.code })
        compare(child(f, "flagPicture").visible, data.picture)
        compare(child(f, "globe").visible, !data.picture)
        if (data.picture) {
            const picture = child(f, "flagPicture")
            tryCompare(picture, "status", Image.Ready)
            verify(picture.source.toString().indexOf(data.code.toLowerCase()) > 0)
        }
    }

    function test_shape() {
        const f = createTemporaryObject(flag, this, { code: "de" })
        compare(f.width, 40)
        compare(f.radius, 20)
        compare(f.border.width, 1.5)
        verify(Qt.colorEqual(f.color, Theme.raisedSurface))
    }
}
