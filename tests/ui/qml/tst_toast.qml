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
        tryCompare(child(h, "toast"), "opacity", 1, 1000)
        compare(child(h, "toastText").text, "اولی")
        compare(child(h, "toastIcon").text, "check_circle")
        Toasts.show("دومی", true)
        // Replaced, not queued: the second text is up with no wait.
        compare(child(h, "toastText").text, "دومی")
        compare(child(h, "toastIcon").text, "error")
        compare(h.shownCount, 2)
        verify(h.shown)
    }

    function test_toastGoesAwayAfterItsTime() {
        const h = createTemporaryObject(host, root, { displayMs: 200 })
        Toasts.show("پیام", false)
        verify(h.shown)
        tryCompare(h, "shown", false, 2000)
        tryCompare(child(h, "toast"), "visible", false, 2000)
    }
}
