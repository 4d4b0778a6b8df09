import QtQuick
import Zorvik.Kit
import Zorvik.Screens

// Shown while the boot runs.
Backdrop {
    id: splash
    objectName: "splash"
    property string version

    Column {
        anchors.centerIn: parent
        spacing: 14

        LogoMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 190
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Zorvik VPN"
            size: 30
            weight: Font.Black
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "پایدار و بی‌مرز"
            size: 15
            color: Theme.mutedText
        }
        Item { width: 1; height: 14 }
        // Indeterminate progress: a cyan band sweeping a rounded track.
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 170
            height: 5
            radius: 2.5
            color: Theme.raisedSurface
            clip: true
            Rectangle {
                id: band
                width: 60
                height: parent.height
                radius: 2.5
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.brandBlue }
                    GradientStop { position: 1; color: Theme.brandCyan }
                }
                NumberAnimation on x {
                    from: -60; to: 170; duration: 1100
                    loops: Animation.Infinite; running: true
                    easing.type: Easing.InOutQuad
                }
            }
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "splashVersion"
            text: "نسخه " + App.fa(splash.version)
            size: 12.5
            color: Theme.mutedText
        }
    }
}
