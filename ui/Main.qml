import QtQuick
import Zorvik.Kit
import Zorvik.Screens

// Root of the client's window: the top-level screen follows the root
// object's route. Everything below is laid out right to left.
Item {
    id: root
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (App.route) {
            case App.Update: return downloadPage
            case App.Login: return signedOut
            case App.Home: return signedIn
            default: return splash
            }
        }
    }

    Component { id: splash; Splash { version: App.version } }
    Component { id: downloadPage; DownloadPage {} }
    Component { id: signedOut; SignedOutPage {} }
    Component { id: signedIn; SignedInPage {} }
}
