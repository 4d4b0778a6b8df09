import QtQuick
import QtQuick.Window
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as GE
import Zorvik.Kit

// The big power button: a 150-pixel disc over painted rings in a 230 square.
// The rings turn and ripple while the connection is being made or taken
// down, ripple while connected, and stand still when disconnected. The
// animation runs only while the window is shown. The look (rings, glow,
// disc) is drawn in `drawIn` when the screen gives one, an item above the
// screen's flattened still part; the button itself (focus, presses, what a
// screen reader finds) stays in its place.
Item {
    id: button
    // 0 disconnected, 1 connecting, 2 connected, 3 disconnecting
    property int vpnState: 0
    // False while the press would do nothing (the connection is being taken
    // down): not focusable, presses ignored.
    property alias actionable: press.actionable
    signal clicked()
    // What a screen reader says for the button (the status it shows).
    property string label: "اتصال"
    readonly property bool connected: vpnState === Vpn.Connected
    readonly property bool busy: vpnState === Vpn.Connecting || vpnState === Vpn.Disconnecting
    readonly property bool windowShown: Window.window !== null && Window.window.visible
                                        && Window.window.visibility !== Window.Minimized
    readonly property alias animating: cycle.running
    readonly property alias rings: rings
    property Item drawIn: null

    width: 230
    height: 230

    Follower {
        id: look
        parent: button.drawIn ? button.drawIn : button
        target: button

        RingsPainter {
            id: rings
            objectName: "rings"
            anchors.fill: parent
            connected: button.connected
            busy: button.busy
        }

        // The glow under the disc, one look each, cross-faded. The glow draws
        // its source too: the white disc is kept inside the disc's opaque fill
        // (radius 73), so that it never shows through the translucent border.
        Item {
            id: discShape
            anchors.centerIn: parent
            width: 150
            height: 150
            visible: false
            Rectangle { anchors.centerIn: parent; width: 144; height: 144; radius: 72; color: "white" }
        }
        GE.Glow {
            anchors.fill: discShape
            source: discShape
            radius: 34
            samples: 69
            spread: 0
            color: Theme.withAlpha(Theme.brandBlue, 0.25)
            // Drawn once into a texture, not blurred again every frame.
            cached: true
            opacity: button.connected ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 350 } }
        }
        GE.Glow {
            anchors.fill: discShape
            source: discShape
            radius: 60
            samples: 121
            spread: 0.04
            color: Theme.withAlpha(Theme.brandCyan, 0.55)
            cached: true
            opacity: button.connected ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 350 } }
        }

        Item {
            anchors.centerIn: parent
            width: 150
            height: 150
            Rectangle {
                // Not connected: a dark radial fill.
                anchors.fill: parent
                radius: 75
                border.width: 2
                border.color: Theme.withAlpha(Theme.brandBlue, 0.45)
                color: "transparent"
                opacity: button.connected ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 350 } }
                Shape {
                    anchors.fill: parent
                    ShapePath {
                        strokeWidth: -1
                        strokeColor: "transparent"
                        fillGradient: RadialGradient {
                            centerX: 75; centerY: 75; centerRadius: 75
                            focalX: 75; focalY: 75
                            GradientStop { position: 0; color: Theme.powerCentre }
                            GradientStop { position: 1; color: Theme.powerEdge }
                        }
                        PathAngleArc { centerX: 75; centerY: 75; radiusX: 73; radiusY: 73; startAngle: 0; sweepAngle: 360 }
                    }
                }
            }
            Item {
                // Connected: the brand gradient.
                anchors.fill: parent
                opacity: button.connected ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 350 } }
                GradientBox { anchors.fill: parent; radius: 75 }
                Rectangle {
                    anchors.fill: parent
                    radius: 75
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.withAlpha(Theme.onPrimary, 0.35)
                }
            }
            Spinner {
                objectName: "powerSpinner"
                anchors.centerIn: parent
                width: 54
                height: 54
                strokeWidth: 3
                color: Theme.brandCyan
                visible: button.busy
                running: visible && button.windowShown
            }
            Icon {
                objectName: "powerIcon"
                anchors.centerIn: parent
                visible: !button.busy
                name: "power_settings_new"
                size: 70
                color: button.connected ? Theme.onPrimary : Theme.brandCyan
                Behavior on color { ColorAnimation { duration: 350 } }
            }
        }
        FocusRing {
            anchors.centerIn: parent
            width: 150
            height: 150
            radius: 75
            shown: press.focusShown
        }
    }
    NumberAnimation {
        id: cycle
        target: rings
        property: "t"
        from: 0
        to: 1
        duration: 1600
        loops: Animation.Infinite
        running: button.vpnState !== Vpn.Disconnected && button.windowShown
    }
    // Disconnected: the rings come to rest at the start of the cycle.
    onVpnStateChanged: if (vpnState === Vpn.Disconnected) rings.t = 0

    Pressable {
        id: press
        objectName: "powerButton"
        text: button.label
        anchors.centerIn: parent
        width: 150
        height: 150
        circle: true
        ownRing: false // drawn with the look, above the disc
        onClicked: button.clicked()
    }
}
