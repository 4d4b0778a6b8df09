import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Zorvik.Kit
import Zorvik.Models

// The servers sheet: a bottom sheet of 88 % of the height with the two
// tiers, search, favourites, the automatic choice and the country groups,
// each server with its latency. Closing it kills a latency test in flight.
BottomSheet {
    id: sheet
    objectName: "serversSheet"
    height: parent ? parent.height * 0.88 : 700

    readonly property color accent: servers.fanousTab ? Theme.fanousAmber : Theme.brandCyan
    readonly property color gradFrom: servers.fanousTab ? Theme.fanousOrange : Theme.brandBlue
    readonly property color gradTo: servers.fanousTab ? Theme.fanousAmber : Theme.brandCyan

    ServersModel {
        id: servers
        onToast: (text, error) => Toasts.show(text, error)
        onCloseRequested: sheet.close()
    }
    onAboutToShow: { search.text = ""; servers.open() }
    onClosed: servers.closed()

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: KitBridge.rightToLeft
        LayoutMirroring.childrenInherit: true

        Column {
            id: sheetTop
            width: parent.width
            Item {
                width: parent.width
                height: 16
                Rectangle { anchors.centerIn: parent; width: 40; height: 4; radius: 2; color: Theme.outline }
            }
            SheetHeader {
                width: parent.width
                title: "انتخاب سرور"
                onBack: sheet.close()
            }
            Item {
                // The tabs.
                width: parent.width - 32
                x: 16
                height: 52
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.outline
                }
                GradientBox {
                    y: 4
                    width: (parent.width - 8) / 2
                    height: parent.height - 8
                    radius: 14
                    from: sheet.gradFrom
                    to: sheet.gradTo
                    // First tab (multi-location) on the start side: the right.
                    x: servers.fanousTab ? 4 : parent.width / 2
                    Behavior on x { NumberAnimation { duration: 180 } }
                }
                Row {
                    anchors.fill: parent
                    anchors.margins: 4
                    Repeater {
                        model: [{ label: "مولتی‌لوکیشن", icon: "public", fanous: false, name: "multiTab" },
                                { label: "فانوس", icon: "lightbulb", fanous: true, name: "fanousTab" }]
                        Pressable {
                            id: tab
                            required property var modelData
                            objectName: modelData.name
                            text: modelData.label
                            width: parent.width / 2
                            height: 44
                            ringRadius: 14
                            onClicked: servers.fanousTab = tab.modelData.fanous
                            Row {
                                width: (sheetTop.width - 40) / 2
                                height: 44
                                spacing: 6
                                readonly property bool chosen: servers.fanousTab === tab.modelData.fanous
                                Item { width: Math.max(0, (parent.width - tabIcon.width - tabText.implicitWidth - 6) / 2); height: 1 }
                                Icon { id: tabIcon; name: tab.modelData.icon; size: 18; color: parent.chosen ? Theme.onPrimary : Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                                AppText { id: tabText; text: tab.modelData.label; weight: Font.Bold; color: parent.chosen ? Theme.onPrimary : Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 10 }
            Item {
                // The progress strip while measuring.
                objectName: "pingProgress"
                visible: height > 0
                width: parent.width - 32
                x: 16
                height: servers.pingingAll ? 44 : 0
                clip: true
                Behavior on height { NumberAnimation { duration: 200 } }
                Row {
                    anchors.left: parent.left
                    spacing: 8
                    PingLoading { tone: sheet.accent }
                    AppText { text: "در حال اندازه‌گیری پینگ سرورها…"; size: 12.5; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                }
                AppText {
                    objectName: "progressText"
                    anchors.right: parent.right
                    text: servers.progressText
                    size: 12.5
                    weight: Font.Bold
                    color: sheet.accent
                }
                Rectangle {
                    y: 32
                    width: parent.width
                    height: 3
                    radius: 1.5
                    color: Theme.withAlpha(sheet.accent, 0.2)
                    Rectangle {
                        // Value-less sweep while nothing is counted yet.
                        readonly property bool known: servers.progressDone > 0 && servers.progressTotal > 0
                        property real sweep
                        NumberAnimation on sweep { from: 0; to: 1; duration: 1000; loops: Animation.Infinite; running: servers.pingingAll }
                        height: 3
                        radius: 1.5
                        color: sheet.accent
                        width: known ? parent.width * servers.progressDone / servers.progressTotal : parent.width * 0.3
                        x: known ? 0 : (parent.width - width) * sweep
                        Behavior on width { NumberAnimation { duration: 200 } }
                    }
                }
            }
            Row {
                visible: servers.otherVpnWarning
                x: 16
                width: parent.width - 32
                spacing: 8
                Icon { name: "vpn_lock"; size: 18; color: Theme.warning }
                AppText {
                    width: parent.width - 26
                    wrapMode: Text.WordWrap
                    text: "یک VPN دیگر روشن است؛ پینگ‌ها از مسیر آن است و دقیق نیست. خاموشش کنید و دوباره تست بگیرید."
                    size: 12.5
                    color: Theme.warning
                }
            }
            Item {
                // Search, ping and favourites.
                width: parent.width - 32
                x: 16
                height: 56
                T.TextField {
                    id: search
                    objectName: "searchField"
                    Accessible.name: "جستجو با نام کشور یا سرور"
                    anchors.left: parent.left
                    anchors.right: pingButton.left
                    anchors.rightMargin: 8
                    height: 52
                    // The icon sits at the start (right to left: the right);
                    // paddings are physical, so the text keeps clear of it
                    // on that side.
                    leftPadding: LayoutMirroring.enabled ? 14 : 44
                    rightPadding: LayoutMirroring.enabled ? 44 : 14
                    color: Theme.mainText
                    font.family: Theme.fontFamily
                    font.pointSize: 14 * 0.75
                    // From the start whatever the script typed (mirroring
                    // turns the left into the right).
                    horizontalAlignment: TextInput.AlignLeft
                    verticalAlignment: TextInput.AlignVCenter
                    selectByMouse: true
                    onTextChanged: servers.query = text
                    background: Rectangle {
                        radius: 16
                        color: Theme.surface
                        border.width: search.activeFocus ? 1.4 : 1
                        border.color: search.activeFocus ? Theme.brandCyan : Theme.outline
                    }
                    Icon {
                        objectName: "searchIcon"
                        x: parent.LayoutMirroring.enabled ? parent.width - width - 14 : 14
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 22
                        color: Theme.mutedText
                    }
                    AppText {
                        visible: search.text.length === 0
                        anchors.left: parent.left
                        anchors.leftMargin: 44
                        anchors.verticalCenter: parent.verticalCenter
                        text: "جستجو با نام کشور یا سرور"
                        color: Theme.mutedText
                    }
                }
                Pressable {
                    id: pingButton
                    objectName: "pingButton"
                    text: "تست پینگ سرورها"
                    anchors.right: favButton.left
                    anchors.rightMargin: 8
                    width: 52; height: 52
                    ringRadius: 16
                    onClicked: servers.onPingButton()
                    Rectangle {
                        width: 52; height: 52; radius: 16
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.outline
                        Spinner { anchors.centerIn: parent; width: 20; height: 20; color: sheet.accent; visible: servers.pingingAll }
                        Icon { anchors.centerIn: parent; visible: !servers.pingingAll; name: "network_check"; color: servers.tunnelUp ? Theme.mutedText : sheet.accent }
                    }
                }
                Pressable {
                    id: favButton
                    objectName: "favouritesButton"
                    text: servers.favouritesOnly ? "نمایش همه‌ی سرورها" : "فقط علاقه‌مندی‌ها"
                    anchors.right: parent.right
                    width: 52; height: 52
                    ringRadius: 16
                    onClicked: servers.favouritesOnly = !servers.favouritesOnly
                    Rectangle {
                        width: 52; height: 52; radius: 16
                        color: servers.favouritesOnly ? Theme.withAlpha(Theme.danger, 0.15) : Theme.surface
                        border.width: 1
                        border.color: servers.favouritesOnly ? Theme.withAlpha(Theme.danger, 0.6) : Theme.outline
                        Icon { anchors.centerIn: parent; name: servers.favouritesOnly ? "favorite" : "favorite_border"; color: servers.favouritesOnly ? Theme.danger : Theme.mutedText }
                    }
                }
            }
        }

        Spinner {
            visible: servers.showSpinner
            anchors.centerIn: list
            width: 32; height: 32
            color: sheet.accent
        }

        ListView {
            id: list
            objectName: "serversList"
            visible: !servers.showSpinner
            anchors.top: sheetTop.bottom
            anchors.topMargin: 6
            anchors.bottom: parent.bottom
            x: 16
            width: parent.width - 32
            // Rows are made only for what is on screen (and a little
            // around it, so Tab finds the next row).
            cacheBuffer: 300
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true
            onDragEnded: if (contentY - originY < -70 && !servers.loading) servers.startReload()
            model: servers.rows
            footer: Item { width: 1; height: 24 }

            header: Column {
                width: list.width
                bottomPadding: servers.showSmart ? 10 : 0

                Panel {
                    actionable: true
                    objectName: "smartTile"
                    text: servers.fanousTab ? "فانوس هوشمند" : "هوشمند"
                    visible: servers.showSmart
                    width: parent.width
                    borderColor: servers.smartSelected ? sheet.accent : Theme.outline
                    onClicked: servers.select(servers.fanousTab ? "fsmart" : "smart")
                    Item {
                        width: parent.width
                        height: 44
                        SmartIcon { id: smartIcon; anchors.left: parent.left; diameter: 44; fanous: servers.fanousTab }
                        Column {
                            anchors.left: smartIcon.right
                            anchors.leftMargin: 12
                            anchors.right: check.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            // Full-width texts: Column does not mirror its
                            // children, and the title belongs beside the icon.
                            AppText { objectName: "smartTitle"; width: parent.width; text: servers.fanousTab ? "فانوس هوشمند" : "هوشمند"; size: 16; weight: Font.ExtraBold }
                            AppText {
                                width: parent.width
                                elide: Text.ElideRight
                                text: servers.fanousTab ? "اتصال خودکار به سریع‌ترین سرور فانوس" : "اتصال خودکار به سریع‌ترین سرور"
                                size: 12.5
                                color: Theme.mutedText
                            }
                        }
                        Item {
                            id: check
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: 26; height: 26
                            Rectangle {
                                anchors.fill: parent; radius: 13
                                color: "transparent"
                                border.width: 1.6
                                border.color: Theme.outline
                                opacity: servers.smartSelected ? 0 : 1
                                Behavior on opacity { NumberAnimation { duration: 160 } }
                            }
                            GradientBox {
                                anchors.fill: parent; radius: 13
                                from: sheet.gradFrom; to: sheet.gradTo
                                opacity: servers.smartSelected ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 160 } }
                                Icon { anchors.centerIn: parent; name: "check"; size: 18; color: Theme.onPrimary }
                            }
                        }
                    }
                }

                AppText {
                    objectName: "serversEmpty"
                    visible: servers.emptyText !== ""
                    width: parent.width
                    topPadding: 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: servers.emptyText
                    color: Theme.mutedText
                }
            }

            delegate: ServerRowItem {
                width: list.width
                accent: sheet.accent
                gradFrom: sheet.gradFrom
                gradTo: sheet.gradTo
                onToggle: country => servers.toggleGroup(country)
                onChoose: id => servers.select(id)
                onFavourite: id => servers.toggleFavorite(id)
                onLockedTap: servers.lockedTapped()
            }
        }
    }
}
