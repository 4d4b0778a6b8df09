import QtQuick
import QtQuick.Window
import QtTest
import Zorvik.Kit

TestCase {
    name: "Backdrop"
    width: 460
    height: 860
    visible: true
    when: windowShown

    Component { id: backdrop; Backdrop { width: 460; height: 860 } }

    // The glow, wherever it sits under the backdrop.
    function glowLayer(item) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === "glow")
                return item.children[i]
            const below = glowLayer(item.children[i])
            if (below)
                return below
        }
        return null
    }

    function named(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === name)
                return item.children[i]
            const below = named(item.children[i], name)
            if (below)
                return below
        }
        return null
    }

    // The picture comes as a texture of the pixels it covers, asked for
    // again only when the size passes a step of 64 pixels.
    function test_pictureCoversInSteps() {
        const b = createTemporaryObject(backdrop, this)
        const picture = named(b, "picture")
        verify(picture)
        tryCompare(picture, "status", Image.Ready)
        const dpr = Screen.devicePixelRatio
        const wide = Math.ceil(460 * dpr / 64) * 64, high = Math.ceil(860 * dpr / 64) * 64
        compare(picture.source.toString(), "image://backdrop/" + wide + "x" + high)
        compare(picture.sourceSize.width, wide)
        compare(picture.sourceSize.height, high)
        compare(picture.fillMode, Image.PreserveAspectCrop)
        const before = picture.source.toString()
        b.width = Math.floor(wide / dpr) - 1 // within the same step
        compare(picture.source.toString(), before)
        b.width = 900
        verify(picture.source.toString() !== before)
        tryCompare(picture, "status", Image.Ready)
    }

    function test_noGlowAtExactlyOne() {
        const b = createTemporaryObject(backdrop, this, { glow: 1.0 })
        verify(glowLayer(b))
        compare(glowLayer(b).opacity, 0)
    }

    function test_glowAboveOneFadesIn() {
        const b = createTemporaryObject(backdrop, this, { glow: 1.0 })
        b.glow = 1.6
        tryCompare(glowLayer(b), "opacity", 1, 2000)
        b.glow = 1.0
        tryCompare(glowLayer(b), "opacity", 0, 2000)
    }

    function test_themeRoles() {
        compare(Theme.pageBackground.toString(), "#060a18")
        compare(Theme.brandBlue.toString(), "#2f6bff")
        compare(Theme.brandCyan.toString(), "#22d3ee")
        compare(Theme.danger.toString(), "#f43f5e")
        compare(Theme.fanousAmber.toString(), "#ffb020")
        fuzzyCompare(Theme.cardFill.a, 0.85, 0.01)
        fuzzyCompare(Theme.focus.a, 0.22, 0.01)
        compare(Theme.fontFamily, "Vazirmatn")
    }
}
