import QtQuick
import QtTest
import Zorvik.Kit

TestCase {
    id: root
    name: "Badges"
    width: 200
    height: 200
    visible: true
    when: windowShown

    Component { id: bell; BellButton { x: 60; y: 60; side: 48 } }
    Component { id: support; SupportButton { x: 60; y: 60 } }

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

    function test_bellBadge_data() {
        return [
            { tag: "none", count: 0, shown: false, text: "", icon: "notifications_none" },
            { tag: "one", count: 1, shown: true, text: "۱", icon: "notifications_active" },
            { tag: "nine", count: 9, shown: true, text: "۹", icon: "notifications_active" },
            { tag: "ten", count: 10, shown: true, text: "۹+", icon: "notifications_active" },
            { tag: "many", count: 250, shown: true, text: "۹+", icon: "notifications_active" },
        ]
    }
    function test_bellBadge(data) {
        const b = createTemporaryObject(bell, root, { count: data.count })
        const badge = child(b, "badge")
        compare(badge.visible, data.shown)
        if (data.shown)
            compare(child(b, "bellButtonCount").text, data.text)
        compare(child(b, "badgeIcon").text, data.icon)
    }

    function test_badgeSitsOverTheTopEndCorner() {
        // Right to left: the end side is the left.
        const b = createTemporaryObject(bell, root, { count: 3 })
        b.LayoutMirroring.enabled = true
        const badge = child(b, "badge")
        compare(badge.y, -4)
        compare(badge.x, -4)
        b.LayoutMirroring.enabled = false
        compare(badge.x, b.side - badge.width + 4)
        compare(badge.height, 20)
        verify(badge.width >= 20)
    }

    function test_supportIcons() {
        const s = createTemporaryObject(support, root, { count: 0 })
        compare(child(s, "badgeIcon").text, "support_agent")
        verify(!child(s, "badge").visible)
        s.count = 2
        compare(child(s, "badgeIcon").text, "mark_unread_chat_alt")
        compare(child(s, "supportButtonCount").text, "۲")
    }

    // Reached by the keyboard, the button's ring is drawn, and its badge
    // stays on top of it: the badge's red where the two cross.
    function test_theBadgeStaysAboveTheFocusRing_data() {
        return [ { tag: "bell", component: bell }, { tag: "support", component: support } ]
    }
    function test_theBadgeStaysAboveTheFocusRing(data) {
        const b = createTemporaryObject(data.component, root, { count: 3 })
        b.forceActiveFocus()
        keyClick(Qt.Key_Tab) // keyboard mode on; the focus may move on
        b.forceActiveFocus()
        const ring = child(b, "focusRing")
        verify(ring)
        tryCompare(ring, "opacity", 1)
        const badge = child(b, "badge")
        // A spot of the badge's red fill (clear of its figure and its rim)
        // that lies on the ring's top edge.
        const at = badge.mapToItem(b, 5, 6)
        verify(at.y >= 1 && at.y < 3, "the badge crosses the ring: " + at.y)
        const spot = b.mapToItem(root, at.x, at.y)
        const near = (seen, want) => Math.abs(seen.r - want.r) < 0.1 && Math.abs(seen.g - want.g) < 0.1
            && Math.abs(seen.b - want.b) < 0.1
        // Without a badge the ring is what is there.
        b.count = 0
        waitForRendering(b)
        let seen = Qt.color(String(grabImage(root).pixel(spot.x, spot.y)))
        verify(near(seen, Theme.brandCyan), "the ring's colour: " + seen)
        b.count = 3
        waitForRendering(b)
        seen = Qt.color(String(grabImage(root).pixel(spot.x, spot.y)))
        verify(near(seen, Theme.danger), "the colour under the badge: " + seen)
    }
}
