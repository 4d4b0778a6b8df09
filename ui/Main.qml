import QtQuick
import QtQuick.Controls
import Zorvik.Kit
import Zorvik.Screens

// Root of the client's window. The navigator's first page follows the root
// object's route (update page, login, home); other screens are pushed above
// it. Everything below is laid out right to left.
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
        function onRouteChanged() { Qt.callLater(root.takeRoute) }
    }
    function takeRoute() { shownRoute = App.route }

    function pushScreen(component, properties) {
        return nav.push(component, properties || {})
    }

    StackView {
        id: nav
        objectName: "navigator"
        anchors.fill: parent
        initialItem: Loader {
            objectName: "routeLoader"
            sourceComponent: {
                switch (root.shownRoute) {
                case App.Update: return downloadPage
                case App.Login: return loginScreen
                case App.Home: return homeScreen
                default: return splash
                }
            }
        }
    }

    // A new top-level screen closes whatever was pushed over the old one.
    onShownRouteChanged: nav.pop(null)

    Connections {
        target: App
        function onPushRequested(name, token) {
            const component = pushable[name]
            if (!component) {
                App.pushFailed(token)
                return
            }
            const page = nav.push(component)
            page.StackView.removed.connect(function() { App.screenClosed(token) })
        }
    }
    // The screens the C++ side may ask for by name; those of later work join
    // this table as they are built.
    readonly property var pushable: ({ "announcements": announcementsScreen })

    ToastHost { objectName: "toastHost" }

    Component { id: splash; Splash { version: App.version } }
    Component { id: downloadPage; DownloadPage {} }
    Component {
        id: loginScreen
        LoginScreen { onForgotPassword: username => nav.push(forgotScreen, { initialUsername: username }) }
    }
    Component {
        id: forgotScreen
        ForgotPasswordScreen {
            onCloseRequested: nav.pop()
            onRootRequested: nav.pop(null)
        }
    }
    Component { id: homeScreen; HomeScreen {} }
    Component { id: announcementsScreen; AnnouncementsScreen { onCloseRequested: nav.pop() } }
}
