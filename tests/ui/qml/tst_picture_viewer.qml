import QtQuick
import QtTest
import Zorvik.Kit
import "../../../ui/screens/support"

// The full-screen picture: a picture that cannot be decoded says so
// instead of leaving the user before a black box.
TestCase {
    id: root
    name: "PictureViewer"
    width: 460
    height: 600
    visible: true
    when: windowShown

    Component { id: viewer; PictureViewer {} }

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

    function test_aPictureThatCannotBeShownSaysSo_data() {
        return [
            { tag: "no such picture", source: "file:///nonexistent/picture.png", broken: true },
            { tag: "a picture", source: "data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='40' height='30' fill='red'/></svg>", broken: false },
        ]
    }
    function test_aPictureThatCannotBeShownSaysSo(data) {
        const v = createTemporaryObject(viewer, root, { source: data.source })
        tryCompare(v, "opened", true, 2000)
        const picture = child(v.contentItem, "fullPicture")
        tryVerify(() => picture.status !== Image.Loading && picture.status !== Image.Null, 5000)
        const broken = child(v.contentItem, "pictureViewerBroken")
        compare(broken.visible, data.broken)
        if (data.broken)
            verify(child(broken, "pictureViewerBrokenText").text.length > 0)
        v.close()
    }
}
