import QtQuick
import QtTest
import Zorvik.Kit

TestCase {
    id: root
    name: "Buttons"
    width: 460
    height: 300
    visible: true
    when: windowShown

    property int taps: 0

    Component {
        id: brand
        BrandButton { label: "ورود"; width: 280; onClicked: root.taps++ }
    }
    Component {
        id: panels
        Column {
            property alias tappable: tappable
            property alias inert: inertPanel
            Panel { id: tappable; width: 200; height: 60; actionable: true; onClicked: root.taps++ }
            Panel { id: inertPanel; width: 200; height: 60 }
        }
    }
    Component {
        id: controlsOnAnInertPanel
        Panel {
            property alias chip: chip
            width: 300; height: 80
            Pressable { id: chip; width: 80; height: 40; onClicked: root.taps++ }
        }
    }
    Component {
        id: scene
        Column {
            property alias first: first
            property alias inert: inert
            property alias last: last
            Pressable { id: first; objectName: "first"; width: 50; height: 50; onClicked: root.taps++ }
            Pressable { id: inert; objectName: "inert"; width: 50; height: 50; actionable: false; onClicked: root.taps++ }
            Pressable { id: last; objectName: "last"; width: 50; height: 50 }
        }
    }

    function init() { taps = 0 }

    function ring(item) {
        for (let i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === "focusRing")
                return item.children[i]
        return null
    }

    function test_loadingBrandButtonIgnoresTapsAndEnter() {
        const b = createTemporaryObject(brand, root, { loading: true })
        mouseClick(b)
        b.forceActiveFocus()
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        compare(taps, 0)
        compare(b.opacity, 0.6)
        b.loading = false
        compare(b.opacity, 1)
        mouseClick(b)
        compare(taps, 1)
        keyClick(Qt.Key_Return)
        compare(taps, 2)
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // Busy, the button shows its spinner, or (without `spins`) its label:
    // "..." where the design wants the dots; taps are ignored either way.
    function test_aBusyButtonShowsItsSpinnerOrItsLabel_data() {
        return [ { tag: "spinner", spins: true }, { tag: "label", spins: false } ]
    }
    function test_aBusyButtonShowsItsSpinnerOrItsLabel(data) {
        const b = createTemporaryObject(brand, root, { loading: true, spins: data.spins, label: "..." })
        waitForRendering(b)
        compare(find(b, "spinner").visible, data.spins)
        let label = null
        const walk = item => {
            if (item.text === "..." && item !== b && item.visible)
                label = item
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(b)
        compare(label !== null && label.parent.visible, !data.spins)
        mouseClick(b)
        compare(taps, 0)
    }

    function test_pressableWithoutActionIsSkippedByTab() {
        const s = createTemporaryObject(scene, root)
        s.first.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(!s.inert.activeFocus)
        verify(s.last.activeFocus)
        compare(s.inert.focusPolicy, Qt.NoFocus)
        // Not disabled (that would disable what it holds), and yet a click
        // does nothing.
        verify(s.inert.enabled)
        mouseClick(s.inert)
        compare(taps, 0)
    }

    function test_focusRingOnlyFromTheKeyboard() {
        const s = createTemporaryObject(scene, root)
        mouseClick(s.first)
        compare(taps, 1)
        tryCompare(ring(s.first), "opacity", 0)
        keyClick(Qt.Key_Tab) // to the next focusable one
        tryCompare(ring(s.last), "opacity", 1, 1000)
        keyClick(Qt.Key_Space)
    }

    function border(item) {
        const bg = item.background
        for (let i = 0; i < bg.children.length; ++i)
            if (bg.children[i].objectName === "panelBorder")
                return bg.children[i]
        return null
    }

    function test_panelFocusBorderOnlyFromTheKeyboard() {
        const s = createTemporaryObject(panels, root)
        mouseClick(s.tappable)
        compare(taps, 1)
        verify(s.tappable.activeFocus)
        compare(border(s.tappable).border.width, 1)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Backtab)
        verify(s.tappable.activeFocus)
        compare(border(s.tappable).border.width, 2.5)
        compare(border(s.tappable).border.color, Theme.brandCyan)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        compare(taps, 3)
        // An inert panel takes no focus and no taps.
        compare(s.inert.focusPolicy, Qt.NoFocus)
        mouseClick(s.inert)
        compare(taps, 3)
        // The mouse ends keyboard mode: the border is thin again.
        mouseClick(s.tappable)
        compare(border(s.tappable).border.width, 1)
    }

    function test_controlsOnAnInertPanelWork() {
        const p = createTemporaryObject(controlsOnAnInertPanel, root)
        verify(p.chip.enabled)
        mouseClick(p.chip)
        compare(taps, 1)
        // Reached by the keyboard, and Enter and Space act.
        p.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(p.chip.activeFocus)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        compare(taps, 3)
        // The panel itself stays inert: no focus, no taps, no ink.
        compare(p.focusPolicy, Qt.NoFocus)
        mouseClick(p, 250, 60)
        compare(taps, 3)
    }

    Component {
        id: overAButton
        Item {
            width: 200; height: 60
            property alias below: below
            property alias cover: cover
            Pressable { id: below; anchors.fill: parent; onClicked: root.taps++ }
            Pressable { id: cover; anchors.fill: parent; actionable: false; onClicked: root.taps += 100 }
        }
    }

    // A control that does not act lets the press through to what is below
    // it, as if it were not there.
    function test_anInertControlLetsPressesThrough() {
        const s = createTemporaryObject(overAButton, root)
        mouseClick(s.cover)
        compare(taps, 1)
        s.cover.actionable = true
        mouseClick(s.cover)
        compare(taps, 101)
    }

    // Busy: the focus stays, keys and presses do nothing until it is done.
    function test_aBusyControlKeepsItsFocus() {
        const s = createTemporaryObject(scene, root)
        s.first.forceActiveFocus(Qt.TabFocusReason)
        s.first.busy = true
        verify(s.first.activeFocus)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        keyClick(Qt.Key_Space)
        mouseClick(s.first)
        compare(taps, 0)
        s.first.busy = false
        keyClick(Qt.Key_Enter)
        compare(taps, 1)
    }

    Component {
        id: formOnACard
        Item {
            property alias field: field
            property int submitted: 0
            width: 300; height: 80
            Keys.onReturnPressed: submitted++
            Panel {
                anchors.fill: parent
                TextInput { id: field; width: 200; height: 30; text: "demo" }
            }
        }
    }

    // Enter in a field on a card that does not act reaches the form.
    function test_anInertCardPassesEnterOn() {
        const f = createTemporaryObject(formOnACard, root)
        f.field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(f.submitted, 1)
    }
}
