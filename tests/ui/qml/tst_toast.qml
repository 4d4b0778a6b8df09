import QtQuick
import QtTest
import Zorvik.Kit

TestCase {
    id: root
    name: "Toast"
    width: 460
    height: 400
    visible: true
    when: windowShown

    Component { id: host; ToastHost {} }
    Component {
        id: sheet
        BottomSheet {
            height: 300
            Rectangle { anchors.fill: parent; color: "#ff00ff" }
            Pressable {
                objectName: "sheetButton"
                property int presses: 0
                text: "دکمه"
                anchors.fill: parent
                onClicked: presses++
            }
        }
    }

    Component {
        id: bottomButton
        Pressable {
            property int presses: 0
            text: "ارسال"
            x: 0
            width: root.width
            y: root.height - 120
            height: 120
            onClicked: presses++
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

    function test_secondToastReplacesTheFirstAtOnce() {
        const h = createTemporaryObject(host, root, { displayMs: 10000 })
        Toasts.show("اولی", false)
        tryCompare(h.snack, "opacity", 1, 1000)
        compare(child(h.snack, "toastText").text, "اولی")
        compare(child(h.snack, "toastIcon").text, "check_circle")
        Toasts.show("دومی", true)
        // Replaced, not queued: the second text is up with no wait.
        compare(child(h.snack, "toastText").text, "دومی")
        compare(child(h.snack, "toastIcon").text, "error")
        compare(h.shownCount, 2)
        verify(h.shown)
    }

    function test_toastGoesAwayAfterItsTime() {
        const h = createTemporaryObject(host, root, { displayMs: 200 })
        Toasts.show("پیام", false)
        verify(h.shown)
        tryCompare(h, "shown", false, 2000)
        tryCompare(h.snack, "visible", false, 2000)
    }

    function test_aToastShowsAboveAnOpenSheetAndATapOnItReachesTheSheet() {
        const h = createTemporaryObject(host, root, { displayMs: 10000 })
        const s = createTemporaryObject(sheet, root)
        s.open()
        tryCompare(s, "opened", true, 2000)
        Toasts.show("بالای برگه", true)
        tryCompare(h.snack, "opacity", 1, 1000)
        // What the window shows in the middle of the toast is the toast, not
        // the sheet below it.
        const centre = h.snack.mapToItem(root, h.snack.width / 2, 6)
        const picture = grabImage(root)
        compare(String(picture.pixel(centre.x, centre.y)), String(Theme.raisedSurface))
        verify(centre.y > root.height - 300) // over the sheet's area
        // A tap on the toast is a tap on the sheet's control below it; the
        // sheet stays open.
        const button = child(s.contentItem, "sheetButton")
        const at = h.snack.mapToItem(button, h.snack.width / 2, h.snack.height / 2)
        verify(at.y > 0 && at.y < button.height)
        mouseClick(button, at.x, at.y)
        compare(button.presses, 1)
        verify(s.opened)
        s.close()
    }

    // A toast over a control (the chat's send button under an error) must
    // not eat the tap that retries: the control gets it, the toast goes.
    function test_aTapOnTheToastReachesTheControlBelow() {
        const h = createTemporaryObject(host, root, { displayMs: 10000 })
        const b = createTemporaryObject(bottomButton, root)
        Toasts.show("ارسال نشد", true)
        tryCompare(h.snack, "opacity", 1, 1000)
        const centre = h.snack.mapToItem(b, h.snack.width / 2, h.snack.height / 2)
        verify(centre.y > 0 && centre.y < b.height) // the toast lies over the button
        mouseClick(b, centre.x, centre.y)
        compare(b.presses, 1)
        verify(h.shown) // it goes after its time
        mouseClick(b, centre.x, centre.y)
        compare(b.presses, 2)
    }
}
