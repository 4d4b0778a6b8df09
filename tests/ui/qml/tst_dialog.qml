import QtQuick
import QtQuick.Window
import QtTest
import Zorvik.Kit

TestCase {
    id: root
    name: "Dialog"
    width: 460
    height: 700
    visible: true
    when: windowShown

    Component {
        id: frame
        DialogFrame {
            property alias button: action
            AppText { width: parent.width; text: "عنوان"; horizontalAlignment: Text.AlignHCenter }
            BrandButton { id: action; width: parent.width; label: "تهیه اشتراک"; onClicked: {} }
        }
    }

    // The buttons' shadows spread past the column they fill: the dialog
    // draws them whole instead of cutting them at the column's edge.
    function test_aButtonsShadowIsDrawnWhole() {
        if (Qt.platform.pluginName === "offscreen")
            skip("shadows are drawn only on a real display")
        const d = createTemporaryObject(frame, root)
        d.open()
        wait(400)
        const popupItem = d.background.parent
        const picture = grabImage(popupItem)
        const b = d.button
        const empty = Qt.color(String(picture.pixel(popupItem.width / 2, 3)))
        for (const [x, y] of [[-5, b.height / 2], [b.width + 4, b.height / 2], [b.width / 2, b.height + 9]]) {
            const at = b.mapToItem(popupItem, x, y)
            const shade = Qt.color(String(picture.pixel(at.x, at.y)))
            verify(!Qt.colorEqual(shade, empty), "no shadow at " + x + "," + y + ": " + shade)
            verify(shade.b > empty.b, "a blue shadow at " + x + "," + y + ": " + shade + " on " + empty)
        }
    }

    Component {
        id: sheet
        BottomSheet { height: 200 }
    }

    // A sheet takes a narrow window's whole width; in a wide one it stays
    // 640 wide, centred.
    function test_aSheetIsCappedAndCentredInAWideWindow() {
        const w = root.Window.window
        const before = w.width
        const s = createTemporaryObject(sheet, root)
        s.open()
        compare(s.width, w.width)
        compare(s.x, 0)
        w.width = 1200
        tryCompare(s, "width", 640)
        compare(s.x, 280)
        w.width = before
        tryCompare(s, "width", before)
        s.close()
    }
}
