import QtQuick
import Zorvik.Kit

// One row of the servers sheet: a country's head, or one of its servers.
// A country and its open servers read as one rounded card: the head draws
// the card's top, each server a middle piece, the last row the bottom.
Item {
    id: row
    required property var model
    required property int index
    property color accent: Theme.brandCyan
    property color gradFrom: Theme.brandBlue
    property color gradTo: Theme.brandCyan
    signal toggle(string country)
    signal choose(string id)
    signal favourite(string id)
    signal lockedTap()
    // To the server row's own controls: take the focus, the first one or
    // (going back) the last.
    signal focusWanted(bool fromStart)

    readonly property bool isHead: model.kind === "group"
    readonly property real gap: isHead && !model.first ? 10 : 0
    readonly property real bodyHeight: isHead ? 72 : 61
    readonly property color edge: model.hasSelected ? Theme.withAlpha(accent, 0.6) : Theme.outline
    // The focused row of a long list scrolls into view.
    // (A loader is a focus scope: it has the active focus while anything
    // it loaded has.)
    readonly property bool holdsFocus: head.activeFocus || line.activeFocus
    onHoldsFocusChanged: if (holdsFocus && ListView.view) ListView.view.positionViewAtIndex(index, ListView.Contain)

    // Tab follows the rows in their order on the sheet (a view keeps its
    // row items in the order they were made, not in the list's).
    function moveFocus(forward) {
        const view = ListView.view
        const next = index + (forward ? 1 : -1)
        if (!view || next < 0 || next >= view.count)
            return false
        view.positionViewAtIndex(next, ListView.Contain)
        const item = view.itemAtIndex(next)
        if (!item)
            return false
        item.takeFocus(forward)
        return true
    }
    // The first (or, going back, the last) control of this row.
    function takeFocus(fromStart) {
        if (row.isHead)
            head.forceActiveFocus(Qt.TabFocusReason)
        else
            row.focusWanted(fromStart)
    }

    objectName: isHead ? "group_" + model.country : "row_" + model.serverId
    height: gap + bodyHeight

    // This row's piece of the card: a rounded rectangle taller than the
    // piece, clipped so only this row's corners and edges show.
    Item {
        y: row.gap
        width: parent.width
        height: row.bodyHeight
        clip: true
        Rectangle {
            readonly property real above: row.isHead ? 0 : 44
            readonly property real below: row.model.last ? 0 : 44
            y: -above
            width: parent.width
            height: parent.height + above + below
            radius: 22
            color: Theme.cardFill
            border.width: 1
            border.color: row.edge
        }
    }

    Loader {
        id: head
        active: row.isHead
        y: row.gap
        width: row.width
        height: 72
        sourceComponent: Pressable {
            objectName: "groupHead_" + row.model.country
            focus: true // the scope's focus goes here
            text: row.model.countryName + "، " + row.model.subtitle
            width: row.width
            height: 72
            ringRadius: 22
            onClicked: row.toggle(row.model.country)
            Keys.onTabPressed: event => { event.accepted = row.moveFocus(true) }
            Keys.onBacktabPressed: event => { event.accepted = row.moveFocus(false) }
            Item {
                width: row.width
                height: 72
                Flag { id: flag; anchors.left: parent.left; anchors.leftMargin: 14; anchors.verticalCenter: parent.verticalCenter; diameter: 44; code: row.model.country }
                Column {
                    anchors.left: flag.right
                    anchors.leftMargin: 12
                    anchors.right: groupPing.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    // Column does not mirror its children: full-width
                    // texts keep the name beside the flag.
                    AppText { objectName: "groupName"; width: parent.width; elide: Text.ElideRight; text: row.model.countryName; size: 16; weight: Font.ExtraBold }
                    AppText { objectName: "groupSubtitle"; width: parent.width; text: row.model.subtitle; size: 12.5; color: Theme.mutedText }
                }
                LatencyLabel {
                    id: groupPing
                    objectName: "groupPing_" + row.model.country
                    anchors.right: arrow.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    info: ({ kind: row.model.pingKind, text: row.model.pingText, cls: row.model.pingClass })
                    accent: row.accent
                }
                Icon {
                    id: arrow
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "expand_more"
                    rotation: row.model.open ? 180 : 0
                    color: row.model.open ? row.accent : Theme.mutedText
                    Behavior on rotation { NumberAnimation { duration: 200 } }
                }
            }
        }
    }

    Loader {
        id: line
        active: !row.isHead
        width: row.width
        height: 61
        sourceComponent: Item {
            id: lineItem
            width: row.width
            height: 61
            Connections {
                target: row
                function onFocusWanted(fromStart) { lineItem.takeFocus(fromStart) }
            }
            function takeFocus(fromStart) {
                if (!fromStart && heart.visible)
                    heart.forceActiveFocus(Qt.BacktabFocusReason)
                else
                    serverButton.forceActiveFocus(fromStart ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            }
            Rectangle { x: 1; width: parent.width - 2; height: 1; color: Theme.outline }
            Pressable {
                id: serverButton
                objectName: "server_" + row.model.serverId
                text: row.model.name + (row.model.locked ? "، غیرفعال" : "") + (row.model.pingText !== "" ? "، " + row.model.pingText : "")
                y: 1
                width: parent.width
                height: 60
                opacity: row.model.locked ? 0.5 : 1
                onClicked: {
                    if (row.model.locked) row.lockedTap()
                    else row.choose(row.model.serverId)
                }
                Keys.onTabPressed: event => {
                    if (heart.visible) heart.forceActiveFocus(Qt.TabFocusReason)
                    else event.accepted = row.moveFocus(true)
                }
                Keys.onBacktabPressed: event => { event.accepted = row.moveFocus(false) }
                Item {
                    width: row.width
                    height: 60
                    Item {
                        id: marker
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 4; height: 38
                        Rectangle { anchors.fill: parent; radius: 2; color: Theme.outline; visible: !row.model.selected || row.model.locked }
                        GradientBox { anchors.fill: parent; radius: 2; from: row.gradFrom; to: row.gradTo; visible: row.model.selected && !row.model.locked }
                    }
                    Column {
                        anchors.left: marker.right
                        anchors.leftMargin: 12
                        anchors.right: rowEnd.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        AppText {
                            width: parent.width
                            elide: Text.ElideRight
                            text: row.model.name
                            weight: Font.Bold
                            color: row.model.locked ? Theme.mutedText : (row.model.selected ? row.accent : Theme.mainText)
                        }
                        AppText {
                            visible: row.model.desc !== ""
                            width: parent.width
                            elide: Text.ElideRight
                            text: row.model.desc
                            size: 12.5
                            color: Theme.mutedText
                        }
                    }
                    Row {
                        id: rowEnd
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        LatencyLabel {
                            objectName: "ping_" + row.model.serverId
                            anchors.verticalCenter: parent.verticalCenter
                            info: ({ kind: row.model.pingKind, text: row.model.pingText, cls: row.model.pingClass })
                            accent: row.accent
                        }
                        Pressable {
                            id: heart
                            visible: !row.model.locked
                            objectName: "heart_" + row.model.serverId
                            text: row.model.favorite ? "حذف از علاقه‌مندی‌ها" : "افزودن به علاقه‌مندی‌ها"
                            width: 40; height: 40
                            circle: true
                            actionable: !row.model.locked
                            onClicked: row.favourite(row.model.serverId)
                            Keys.onTabPressed: event => { event.accepted = row.moveFocus(true) }
                            Keys.onBacktabPressed: serverButton.forceActiveFocus(Qt.BacktabFocusReason)
                            Icon {
                                width: 40; height: 40
                                name: row.model.favorite ? "favorite" : "favorite_border"
                                color: row.model.favorite ? Theme.danger : Theme.mutedText
                            }
                        }
                        Rectangle {
                            visible: row.model.locked
                            anchors.verticalCenter: parent.verticalCenter
                            width: lockRow.implicitWidth + 16
                            height: 26
                            radius: 10
                            color: Theme.raisedSurface
                            border.width: 1
                            border.color: Theme.outline
                            Row {
                                id: lockRow
                                anchors.centerIn: parent
                                spacing: 4
                                Icon { name: "lock"; size: 14; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                                AppText { text: "غیرفعال"; size: 12; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                    }
                }
            }
        }
    }
}
