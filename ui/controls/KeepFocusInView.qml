import QtQuick

// Scrolls its Flickable so that the item with the keyboard focus, when it
// lies inside it, is in view with a margin, by the least distance: a Tab
// to a control below the fold brings it up.
QtObject {
    id: keeper
    required property Flickable flickable
    property real margin: 16
    // It scrolled the flickable.
    signal moved()

    function within(outer, item) {
        for (let i = item; i; i = i.parent)
            if (i === outer)
                return true
        return false
    }

    function reveal(item) {
        const f = keeper.flickable
        if (!item || !f || !keeper.within(f.contentItem, item) || f.height <= 0)
            return
        const r = item.mapToItem(f.contentItem, 0, 0, item.width, item.height)
        let y = f.contentY
        if (r.y - keeper.margin < y)
            y = r.y - keeper.margin
        else if (r.y + r.height + keeper.margin > y + f.height)
            y = Math.min(r.y - keeper.margin, r.y + r.height + keeper.margin - f.height)
        const most = f.originY + Math.max(0, f.contentHeight - f.height)
        y = Math.max(f.originY, Math.min(y, most))
        if (y !== f.contentY) {
            f.contentY = y
            keeper.moved()
        }
    }

    property Connections watch: Connections {
        target: keeper.flickable ? keeper.flickable.Window.window : null
        function onActiveFocusItemChanged() {
            keeper.reveal(keeper.flickable.Window.window.activeFocusItem)
        }
    }
}
