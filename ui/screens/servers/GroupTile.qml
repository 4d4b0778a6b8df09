import QtQuick
import Zorvik.Kit

// One country of the servers sheet: its head row, and its servers when open.
Rectangle {
    id: tile
    property var group: ({})
    property color accent: Theme.brandCyan
    property color gradFrom: Theme.brandBlue
    property color gradTo: Theme.brandCyan
    signal toggle()
    signal choose(string id)
    signal favourite(string id)
    signal lockedTap()

    objectName: "group_" + group.country
    radius: 22
    color: Theme.cardFill
    border.width: 1
    border.color: group.hasSelected ? Theme.withAlpha(accent, 0.6) : Theme.outline
    height: column.implicitHeight
    clip: true

    Column {
        id: column
        width: parent.width

        Pressable {
            objectName: "groupHead_" + tile.group.country
            width: parent.width
            height: 72
            ringRadius: 22
            tapAction: function() { tile.toggle() }
            Item {
                width: column.width
                height: 72
                Flag { id: flag; anchors.left: parent.left; anchors.leftMargin: 14; anchors.verticalCenter: parent.verticalCenter; diameter: 44; code: tile.group.country }
                Column {
                    anchors.left: flag.right
                    anchors.leftMargin: 12
                    anchors.right: groupPing.left
                    anchors.verticalCenter: parent.verticalCenter
                    AppText { text: tile.group.countryName; size: 16; weight: Font.ExtraBold }
                    AppText { objectName: "groupSubtitle"; text: tile.group.subtitle; size: 12.5; color: Theme.mutedText }
                }
                LatencyLabel {
                    id: groupPing
                    objectName: "groupPing_" + tile.group.country
                    anchors.right: arrow.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    info: tile.group.open ? ({ kind: "none" }) : tile.group.groupPing
                    accent: tile.accent
                }
                Icon {
                    id: arrow
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "expand_more"
                    rotation: tile.group.open ? 180 : 0
                    color: tile.group.open ? tile.accent : Theme.mutedText
                    Behavior on rotation { NumberAnimation { duration: 200 } }
                }
            }
        }

        Repeater {
            model: tile.group.open ? tile.group.servers : []
            Column {
                id: rowColumn
                required property var modelData
                width: column.width
                Rectangle { width: parent.width; height: 1; color: Theme.outline }
                Pressable {
                    objectName: "server_" + rowColumn.modelData.id
                    width: parent.width
                    height: 60
                    opacity: rowColumn.modelData.locked ? 0.5 : 1
                    tapAction: function() {
                        if (rowColumn.modelData.locked) tile.lockedTap()
                        else tile.choose(rowColumn.modelData.id)
                    }
                    Item {
                        width: rowColumn.width
                        height: 60
                        Item {
                            id: marker
                            anchors.left: parent.left
                            anchors.leftMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 4; height: 38
                            Rectangle { anchors.fill: parent; radius: 2; color: Theme.outline; visible: !rowColumn.modelData.selected || rowColumn.modelData.locked }
                            GradientBox { anchors.fill: parent; radius: 2; from: tile.gradFrom; to: tile.gradTo; visible: rowColumn.modelData.selected && !rowColumn.modelData.locked }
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
                                text: rowColumn.modelData.name
                                weight: Font.Bold
                                color: rowColumn.modelData.locked ? Theme.mutedText : (rowColumn.modelData.selected ? tile.accent : Theme.mainText)
                            }
                            AppText {
                                visible: rowColumn.modelData.desc !== ""
                                width: parent.width
                                elide: Text.ElideRight
                                text: rowColumn.modelData.desc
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
                                objectName: "ping_" + rowColumn.modelData.id
                                anchors.verticalCenter: parent.verticalCenter
                                info: rowColumn.modelData.ping
                                accent: tile.accent
                            }
                            Pressable {
                                visible: !rowColumn.modelData.locked
                                objectName: "heart_" + rowColumn.modelData.id
                                width: 40; height: 40
                                circle: true
                                tapAction: rowColumn.modelData.locked ? null : function() { tile.favourite(rowColumn.modelData.id) }
                                Icon {
                                    width: 40; height: 40
                                    name: rowColumn.modelData.favorite ? "favorite" : "favorite_border"
                                    color: rowColumn.modelData.favorite ? Theme.danger : Theme.mutedText
                                }
                            }
                            Rectangle {
                                visible: rowColumn.modelData.locked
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
}
