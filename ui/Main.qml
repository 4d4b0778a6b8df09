import QtQuick
import QtQuick.Controls
import Zorvik.Kit
import Zorvik.Models
import Zorvik.Screens

// Root of the client's window. The stack's first page follows the root
// object's route (update page, login, home); the navigator opens the other
// screens above it and the bottom sheets over them. Everything below is laid
// out right to left.
Item {
    id: root
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    // The route is taken up after the change that caused it has run to its
    // end, as a rebuild would: a screen finishing a request (a toast after a
    // registration) is still there when its request returns.
    property int shownRoute: -1
    Component.onCompleted: takeRoute()
    Connections {
        target: App
        function onRouteChanged() { routeLater.restart() }
    }
    Timer { id: routeLater; interval: 0; onTriggered: root.takeRoute() }
    function takeRoute() { shownRoute = App.route }

    StackView {
        id: nav
        objectName: "navigator"
        anchors.fill: parent
        initialItem: Loader {
            objectName: "routeLoader"
            sourceComponent: {
                switch (root.shownRoute) {
                case App.Update: return root.screen("shell/DownloadPage.qml")
                case App.LockBlocked: return root.screen("shell/LockBlockedPage.qml")
                case App.Login: return root.screen("screens/login/LoginScreen.qml")
                case App.Home: return root.screen("screens/home/HomeScreen.qml")
                default: return splash
                }
            }
        }
    }

    // A new top-level screen closes whatever was opened over the old one.
    onShownRouteChanged: {
        Navigator.home()
        nav.pop(null)
    }

    // Every screen pushed over the top-level one and every bottom sheet, by
    // the name the navigator is asked for.
    readonly property var destinations: ({
        "announcements": { file: "screens/news/AnnouncementsScreen.qml" },
        "forgotPassword": { file: "screens/login/ForgotPasswordScreen.qml" },
        "buy": { file: "screens/buy/BuyScreen.qml" },
        "support": { file: "screens/support/SupportScreen.qml" },
        "referral": { file: "screens/referral/ReferralScreen.qml" },
        "campaigns": { file: "screens/campaigns/CampaignsScreen.qml" },
        "servers": { file: "screens/servers/ServersSheet.qml", sheet: true },
        "menu": { file: "screens/menu/MenuSheet.qml", sheet: true }
    })

    // The screens' types are loaded the first time one is shown, not all
    // before the splash's first frame (which needs only the splash).
    property var loadedScreens: ({})
    function screen(file) {
        let component = loadedScreens[file]
        if (!component) {
            component = Qt.createComponent(Qt.resolvedUrl(file))
            if (component.status === Component.Error)
                console.warn(component.errorString())
            loadedScreens[file] = component
        }
        return component
    }

    // The navigator's host: what is shown under each token.
    property var shown: ({})
    Connections {
        target: Navigator
        function onOpenRequested(name, properties, token) {
            const destination = root.destinations[name]
            // Kept here: the window's teardown may close a sheet after the
            // root's own names are gone.
            const table = root.shown
            if (!destination) {
                Navigator.failed(token)
                return
            }
            if (destination.sheet) {
                // A sheet is made for each opening and goes when it closes.
                const sheet = root.screen(destination.file).createObject(root, properties)
                const entry = { item: sheet, sheet: true, underPage: false, gone: false }
                table[token] = entry
                sheet.closed.connect(function() {
                    // Set aside while a screen is shown over it: it stays
                    // open, and comes back when that screen closes.
                    if (entry.underPage)
                        return
                    entry.gone = true
                    delete table[token]
                    Navigator.closed(token)
                    // (At the window's teardown the sheet is already going.)
                    if (typeof sheet.destroy === "function")
                        sheet.destroy()
                })
                sheet.open()
                return
            }
            // Sheets live above every screen: those open now step aside
            // while this screen is shown.
            const under = []
            for (const key in table) {
                const open = table[key]
                if (open.sheet && !open.underPage) {
                    open.underPage = true
                    // It comes back: its opener stays its opener.
                    open.item.focusReturn.holding = true
                    open.item.close()
                    under.push(open)
                }
            }
            const page = nav.push(root.screen(destination.file), properties)
            table[token] = { item: page, sheet: false }
            page.StackView.removed.connect(function() {
                delete table[token]
                Navigator.closed(token)
                for (const open of under) {
                    open.underPage = false
                    // (At the window's teardown the sheet may be gone.)
                    if (!open.gone && typeof open.item.open === "function") {
                        open.item.focusReturn.holding = false
                        open.item.open()
                    }
                }
            })
        }
        function onCloseRequested(token) {
            const entry = root.shown[token]
            if (!entry)
                return
            if (entry.sheet) {
                if (entry.underPage) {
                    // Closed while set aside: it is gone now.
                    entry.underPage = false
                    entry.item.closed()
                    return
                }
                entry.item.close()
                return
            }
            // The screen goes, with whatever was pushed above it.
            const index = entry.item.StackView.index
            if (index > 0)
                nav.pop(nav.get(index - 1))
        }
    }

    ToastHost { objectName: "toastHost" }

    Component { id: splash; Splash { version: App.version } }
}
