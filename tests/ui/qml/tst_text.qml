import QtQuick
import QtTest
import Zorvik.Kit

TestCase {
    id: root
    name: "Text"
    width: 460
    height: 500
    visible: true
    when: windowShown

    Component {
        id: paragraph
        AppText {
            width: 200
            wrapMode: Text.WordWrap
            text: "یک متن فارسی بلند که در چند خط شکسته می‌شود تا فاصله‌ی خط‌ها دیده شود و اندازه گرفته شود."
        }
    }

    // The line pitch is the factor times the size, not times the font's own
    // line spacing (which Qt's proportional height would use).
    function test_lineHeightIsAMultipleOfTheSize_data() {
        return [
            { tag: "dialog 15 x 1.7", size: 15, factor: 1.7 },
            { tag: "news 14 x 1.5", size: 14, factor: 1.5 },
            { tag: "badge 11 x 1.4", size: 11, factor: 1.4 },
        ]
    }
    function test_lineHeightIsAMultipleOfTheSize(data) {
        const t = createTemporaryObject(paragraph, root, { size: data.size, lineHeightFactor: data.factor })
        verify(t.lineCount >= 3)
        const pitch = t.contentHeight / t.lineCount
        fuzzyCompare(pitch, Math.round(data.size * data.factor), 1)
        // The font's own spacing, for comparison: about 1.56 em, clearly more.
        const plain = createTemporaryObject(paragraph, root, { size: data.size })
        verify(plain.contentHeight / plain.lineCount > data.size * 1.5)
    }

    Component {
        id: promo
        PromoBuyChip { label: "تمدید"; badge: "۳۰٪ تخفیف" }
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

    // The promotion's badge: one line of 1.4 x 11 px and 2 above and below,
    // about 19 px, so that it leaves the chip's label readable.
    function test_thePromotionBadgeIsOneShortLine() {
        const chip = createTemporaryObject(promo, root)
        const badge = find(chip, "promoBadge")
        verify(badge)
        compare(badge.height, 19)
    }
}
