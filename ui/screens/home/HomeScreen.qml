import QtQuick
import QtQuick.Controls
import Zorvik.Kit
import Zorvik.Models
import Zorvik.Screens

// The signed-in user's main screen: subscription, server, the power button
// and the connection's status, with banners and dialogs for what stops or
// threatens a connection. Narrow: one scrolling column with pull to
// refresh. Wide: the cards on the start side, the power button on the end.
Backdrop {
    id: screen
    objectName: "homeScreen"
    glow: home.glow
    readonly property bool wide: home.wideLayout(width, height)
    // The screen is drawn once and again only when it changes; the power
    // button's rings and the promotion chip, which move all the time, are
    // drawn above it, clipped as the scrolling area each lies in.
    flatten: true
    Follower {
        id: powerLook
        parent: screen.overlay
        target: screen.wide ? endSide : narrow
        clip: true
    }
    Follower {
        id: promoLook
        parent: screen.overlay
        target: screen.wide ? startSide : narrow
        clip: true
    }

    HomeModel {
        id: home
        onToast: (text, error) => Toasts.show(text, error)
        onBuyDialogRequested: dialogs.buyDialog.show()
        onFairUseDialogRequested: message => { dialogs.fairUseDialog.message = message; dialogs.fairUseDialog.open() }
        onDeviceLimitDialogRequested: dialogs.deviceLimitDialog.show()
    }
    Connections {
        target: App
        function onForeground() { home.onForeground() }
    }

    // --- Layouts ---

    Flickable {
        id: narrow
        // The control Tab brings stays in view.
        readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: narrow }
        objectName: "narrowLayout"
        visible: !screen.wide
        enabled: visible
        anchors.fill: parent
        // Scrollable even when everything fits, for pull to refresh.
        contentHeight: Math.max(narrowColumn.implicitHeight + 28, height + 1)
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        onDragEnded: if (contentY < -70 && !home.refreshing) home.pullRefresh()

        Column {
            id: narrowColumn
            width: Math.min(narrow.width - 36, 520)
            x: (narrow.width - width) / 2
            y: 10
            spacing: 0
            Item { id: headerNarrow; width: parent.width; height: screen.wide ? 0 : headerBlock.height }
            Item { width: 1; height: 16 }
            Item { id: subscriptionCardNarrow; width: parent.width; height: screen.wide ? 0 : subscriptionBlock.height }
            Item { id: bannersNarrow; width: parent.width; height: screen.wide ? 0 : bannersBlock.height }
            Item { width: 1; height: Math.max(24, narrow.height * 0.06) }
            Item { id: powerNarrow; width: parent.width; height: screen.wide ? 0 : powerBlock.height }
            Item { width: 1; height: 22 }
            Item { id: statusNarrow; width: parent.width; height: screen.wide ? 0 : statusBlock.height }
            Item { width: 1; height: 16 }
        }
    }
    // The pull-to-refresh indicator.
    Rectangle {
        objectName: "refreshIndicator"
        // While pulling, and for a refresh that was pulled for; never for
        // the refresh every start and return to the screen makes.
        visible: !screen.wide && (home.pullRefreshing || narrow.contentY < -10)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12 + Math.min(60, Math.max(0, -narrow.contentY) / 2)
        width: 40; height: 40; radius: 20
        color: Theme.raisedSurface
        border.width: 1
        border.color: Theme.outline
        z: 5
        Spinner {
            anchors.centerIn: parent
            width: 22; height: 22
            strokeWidth: 2.5
            color: Theme.brandCyan
            running: parent.visible
        }
    }

    Item {
        id: wideLayout
        objectName: "wideLayout"
        visible: screen.wide
        enabled: visible
        width: Math.min(parent.width - 56, 1100)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        readonly property real unit: (width - 32) / 20

        Flickable {
            id: startSide
            // The control Tab brings stays in view.
            readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: startSide }
            anchors.left: parent.left // the start side (mirrored)
            width: wideLayout.unit * 11
            height: parent.height
            contentHeight: wideColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: wideColumn
                width: startSide.width
                Item { id: headerWide; width: parent.width; height: screen.wide ? headerBlock.height : 0 }
                Item { width: 1; height: 16 }
                Item { id: subscriptionCardWide; width: parent.width; height: screen.wide ? subscriptionBlock.height : 0 }
                Item { id: bannersWide; width: parent.width; height: screen.wide ? bannersBlock.height : 0 }
            }
        }
        Flickable {
            id: endSide
            // The control Tab brings stays in view.
            readonly property KeepFocusInView keepFocus: KeepFocusInView { flickable: endSide }
            anchors.right: parent.right
            width: wideLayout.unit * 9
            height: parent.height
            // Room at the end for the version label, which lies above
            // everything in the bottom-left corner.
            contentHeight: Math.max(endColumn.implicitHeight + 24, height)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: endColumn
                width: endSide.width
                y: Math.max(0, (endSide.height - implicitHeight) / 2)
                Item { id: powerWide; width: parent.width; height: screen.wide ? powerBlock.height : 0 }
                Item { width: 1; height: 18 }
                Item { id: statusWide; width: parent.width; height: screen.wide ? statusBlock.height : 0 }
            }
        }
    }

    // The version, bottom left, above everything.
    LatinText {
        objectName: "versionLabel"
        x: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        z: 10
        value: home.versionText
        size: 10
        color: Theme.withAlpha(Theme.mutedText, 0.55)
    }

    // --- Blocks ---
    // Each block exists once and sits in the slot of the layout shown.

    Item {
        id: headerBlock
        parent: screen.wide ? headerWide : headerNarrow
        width: parent ? parent.width : 0
        height: 48
        layer.enabled: true
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            spacing: 10
            layoutDirection: Qt.RightToLeft
            LayoutMirroring.enabled: false
            LogoMark {
                size: 38
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle { width: 1; height: 26; color: Theme.outline; anchors.verticalCenter: parent.verticalCenter }
            AppText { text: "زورویک وی‌پی‌ان"; size: 19; weight: Font.ExtraBold; anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            // From the right, in reading (and Tab) order: the bell,
            // support, then the menu at the far left.
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            LayoutMirroring.enabled: false
            layoutDirection: Qt.RightToLeft
            BellButton { side: 48; onClicked: Navigator.open("announcements") }
            SupportButton { side: 48; onClicked: home.openSupport() }
            Pressable {
                objectName: "menuButton"
                text: "منو"
                width: 48; height: 48
                ringRadius: 16
                onClicked: Navigator.open("menu")
                Rectangle {
                    width: 48; height: 48; radius: 16
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.outline
                    Icon { anchors.centerIn: parent; name: "menu"; size: 24 }
                }
            }
        }
    }

    Panel {
        id: subscriptionBlock
        parent: screen.wide ? subscriptionCardWide : subscriptionCardNarrow
        width: parent ? parent.width : 0
        objectName: "subscriptionCard"
        layeredBackground: true // the buy chip on it animates
        inset: 18
        gradientColors: home.subscriptionGood ? Theme.goodCard : Theme.badCard
        borderColor: home.subscriptionGood ? Theme.withAlpha(Theme.brandBlue, 0.5) : Theme.withAlpha(Theme.danger, 0.4)
        Column {
            width: parent.width
            Item {
                width: parent.width
                height: Math.max(52, chipHolder.height)
                Rectangle {
                    id: tile
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 52; height: 52; radius: 16
                    color: Theme.tileFill
                    border.width: 1
                    border.color: Theme.tileBorder
                    Icon {
                        anchors.centerIn: parent
                        size: 28
                        name: home.subscriptionGood ? "workspace_premium" : "history_toggle_off"
                        color: home.subscriptionGood ? Theme.brandCyan : Theme.danger
                    }
                }
                Column {
                    anchors.left: tile.right
                    anchors.leftMargin: 12
                    anchors.right: chipHolder.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    AppText { width: parent.width; text: home.subscriptionCaption; size: 13; color: Theme.softText }
                    AppText {
                        objectName: "subscriptionValue"
                        width: parent.width
                        text: home.subscriptionValue
                        size: 21
                        weight: Font.Black
                        elide: Text.ElideRight
                        color: home.subscriptionGood ? Theme.brandCyan : Theme.alertValue
                    }
                }
                Item {
                    id: chipHolder
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: promo.visible ? promo.implicitWidth : plain.implicitWidth
                    height: promo.visible ? promo.implicitHeight : plain.implicitHeight
                    PromoBuyChip {
                        id: promo
                        drawIn: promoLook
                        visible: home.promoBadge !== ""
                        label: home.buyLabel
                        badge: home.promoBadge
                        onClicked: home.openBuy()
                    }
                    Pressable {
                        id: plain
                        objectName: "buyChip"
                        visible: !promo.visible
                        ringRadius: 14
                        onClicked: home.openBuy()
                        implicitWidth: plainRow.implicitWidth + 28
                        implicitHeight: plainRow.implicitHeight + 20
                        GradientBox {
                            width: plain.implicitWidth
                            height: plain.implicitHeight
                            radius: 14
                            Row {
                                id: plainRow
                                anchors.centerIn: parent
                                spacing: 6
                                Icon { name: "auto_awesome"; size: 17; color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
                                AppText { text: home.buyLabel; size: 13.5; weight: Font.Bold; color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 14 }
            Rectangle { width: parent.width; height: 1; color: Theme.cardDivider }
            Item { width: 1; height: 12 }
            Item {
                width: parent.width
                height: usage.implicitHeight
                Row {
                    id: usage
                    anchors.left: parent.left
                    spacing: 4
                    Icon { name: home.unlimitedUsage ? "all_inclusive" : "data_usage"; size: 17; color: Theme.softText; anchors.verticalCenter: parent.verticalCenter }
                    AppText { text: home.unlimitedUsage ? "حجم: " : "مصرف: "; size: 13; color: Theme.softText; anchors.verticalCenter: parent.verticalCenter }
                    AppText { objectName: "usageValue"; text: "\u2068" + home.usageValue + "\u2069"; size: 13.5; weight: Font.ExtraBold; color: Theme.brandCyan; anchors.verticalCenter: parent.verticalCenter }
                }
                Row {
                    anchors.right: parent.right
                    spacing: 4
                    Icon { name: "devices"; size: 17; color: Theme.softText; anchors.verticalCenter: parent.verticalCenter }
                    AppText { text: "کاربر هم‌زمان: "; size: 13; color: Theme.softText; anchors.verticalCenter: parent.verticalCenter }
                    AppText { objectName: "devicesValue"; text: home.devicesValue; size: 13.5; weight: Font.ExtraBold; color: Theme.brandCyan; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }

    // Renewal, other VPN, the server card and the news, with their spaces.
    Column {
        id: bannersBlock
        parent: screen.wide ? bannersWide : bannersNarrow
        width: parent ? parent.width : 0
        Item { width: 1; height: 12; visible: home.renewReason !== "" }
        Banner {
            actionable: true
            objectName: "renewBanner"
            visible: home.renewReason !== ""
            width: parent.width
            tone: home.renewReason === "soon" ? Theme.warning : Theme.danger
            iconName: home.renewReason === "soon" ? "hourglass_top" : "event_busy"
            title: home.renewTitle
            message: home.renewText
            actionLabel: home.renewAction
            wrapText: true
            onClicked: home.openBuy()
            onAct: home.openBuy()
            onClosed: home.closeRenewBanner()
        }
        Item { width: 1; height: 12; visible: home.showOtherVpn }
        Banner {
            objectName: "otherVpnBanner"
            visible: home.showOtherVpn
            width: parent.width
            tone: Theme.warning
            iconName: "vpn_lock"
            title: "یک VPN دیگر روشن است"
            message: "پینگ سرورها از مسیر آن اندازه گرفته می‌شود و دقیق نیست. با اتصال زورویک، آن VPN خودکار قطع می‌شود."
            wrapText: true
            onClosed: home.closeOtherVpnBanner()
        }
        Item { width: 1; height: 12 }
        Panel {
            actionable: true
            id: serverCard
            objectName: "serverCard"
            layer.enabled: true
            width: parent.width
            leftPadding: 16; rightPadding: 16; topPadding: 14; bottomPadding: 14
            borderColor: home.serverFanous ? Theme.withAlpha(Theme.fanousAmber, 0.45) : Theme.outline
            onClicked: home.chooseServer()
            text: "سرور: " + home.serverTitle
            // The keyboard comes back where it left for the sheet.
            Connections {
                target: Navigator
                function onDestinationClosed(name) {
                    if (name === "servers" && serverCard.visible)
                        serverCard.forceActiveFocus(Qt.TabFocusReason)
                }
            }
            Item {
                objectName: "serverCardRow"
                width: parent.width
                // As tall as the texts need (three lines with a
                // description), at least the picture.
                height: Math.max(46, serverTexts.implicitHeight)
                Item {
                    id: picture
                    anchors.left: parent.left
                    width: 46; height: 46
                    SmartIcon { visible: home.serverShowsSmartIcon; diameter: 46; fanous: home.serverFanous }
                    Flag { visible: !home.serverShowsSmartIcon; diameter: 46; code: home.serverFlag }
                }
                Column {
                    id: serverTexts
                    anchors.left: picture.right
                    anchors.leftMargin: 14
                    anchors.right: latency.left
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    AppText {
                        objectName: "serverCaption"
                        width: parent.width
                        text: home.serverCaption
                        size: 12.5
                        elide: Text.ElideRight
                        color: home.serverFanous ? Theme.fanousAmber : Theme.mutedText
                    }
                    AppText {
                        objectName: "serverTitle"
                        width: parent.width
                        text: home.serverTitle
                        size: 16.5
                        weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    AppText {
                        objectName: "serverDescription"
                        visible: home.serverDescription !== ""
                        width: parent.width
                        text: home.serverDescription
                        size: 12
                        color: Theme.mutedText
                        elide: Text.ElideRight
                    }
                }
                LatinText {
                    id: latency
                    objectName: "serverLatency"
                    anchors.right: chevron.left
                    anchors.verticalCenter: parent.verticalCenter
                    visible: home.serverLatency !== ""
                    width: visible ? implicitWidth : 0
                    value: home.serverLatency
                    size: 13
                    weight: Font.ExtraBold
                    color: home.serverLatencyClass === Latency.Success ? Theme.success : (home.serverLatencyClass === Latency.Warning ? Theme.warning : Theme.danger)
                }
                Icon {
                    id: chevron
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron_left"
                    color: Theme.mutedText
                }
            }
        }
        Item { width: 1; height: 12; visible: home.hasNews }
        Banner {
            actionable: true
            objectName: "newsBanner"
            layer.enabled: true
            visible: home.hasNews
            width: parent.width
            tone: Theme.brandCyan
            branded: true
            iconName: "campaign"
            title: home.newsTitle
            message: home.newsBody
            onClicked: Navigator.open("announcements")
            onClosed: home.closeNews()
        }
    }

    PowerButton {
        id: powerBlock
        drawIn: powerLook
        parent: screen.wide ? powerWide : powerNarrow
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        vpnState: home.vpnState
        label: home.statusTitle
        actionable: home.vpnState !== Vpn.Disconnecting
        onClicked: home.power()
    }

    Column {
        id: statusBlock
        parent: screen.wide ? statusWide : statusNarrow
        width: parent ? parent.width : 0
        spacing: 0
        AppText {
            objectName: "statusTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: home.statusTitle
            size: 26
            weight: Font.Black
            color: home.connected ? Theme.brandCyan : Theme.mainText
        }
        Item { width: 1; height: 4 }
        AppText {
            objectName: "statusSubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: home.statusSubtitle
            color: Theme.mutedText
        }
        Column {
            visible: home.connected
            width: parent.width
            Item { width: 1; height: 18 }
            LatinText {
                objectName: "sessionClock"
                anchors.horizontalCenter: parent.horizontalCenter
                value: home.clockText
                size: 22
                weight: Font.Bold
                font.letterSpacing: 2
            }
            Item { width: 1; height: 10 }
            PingChip {
                anchors.horizontalCenter: parent.horizontalCenter
                value: home.pingText
                latencyClass: home.pingClass
                measuring: home.pinging
                onClicked: home.measurePing()
            }
            Item { width: 1; height: 10; visible: home.restricted }
            Rectangle {
                objectName: "restrictedNotice"
                visible: home.restricted
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, restrictedRow.implicitWidth + 24)
                height: restrictedRow.implicitHeight + 16
                radius: 14
                color: Theme.withAlpha(Theme.fanousAmber, 0.12)
                border.width: 1
                border.color: Theme.withAlpha(Theme.fanousAmber, 0.5)
                Row {
                    id: restrictedRow
                    anchors.centerIn: parent
                    spacing: 6
                    Icon { name: "info"; size: 18; color: Theme.fanousAmber; anchors.verticalCenter: parent.verticalCenter }
                    AppText { text: "حالت محدود: فعلاً فقط تلگرام باز می‌شود"; size: 13; weight: Font.DemiBold; color: Theme.fanousAmber; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            Item { width: 1; height: 14 }
            Row {
                width: parent.width
                spacing: 10
                SpeedBox {
                    objectName: "downloadBox"
                    width: (parent.width - 10) / 2
                    iconName: "arrow_downward"
                    label: "دانلود"
                    value: home.downloadText
                    tone: Theme.brandCyan
                }
                SpeedBox {
                    objectName: "uploadBox"
                    width: (parent.width - 10) / 2
                    iconName: "arrow_upward"
                    label: "آپلود"
                    value: home.uploadText
                    tone: Theme.brandBlue
                }
            }
        }
    }

    HomeDialogs {
        id: dialogs
        model: home
    }
}
