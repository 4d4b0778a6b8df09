import QtQuick
import QtQuick.Window
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as GE
import Zorvik.Kit

// The buy chip while a promotion runs: an orange pill with a turning
// sparkle, a glow that swells twice a cycle, a shimmer sweeping across in
// the first 45 % of the cycle, and a beating badge over its top-left corner.
// One cycle is 2.4 s; it runs only while the window is shown.
Pressable {
    id: chip
    property string label
    property string badge
    property real t
    readonly property bool windowShown: Window.window !== null && Window.window.visible
                                        && Window.window.visibility !== Window.Minimized
    readonly property alias animating: cycle.running
    readonly property real shimmer: Math.min(t / 0.45, 1)
    property Item drawIn: null
    readonly property Item chipItem: chip // the chip as an Item, for the look's parent

    objectName: "promoChip"
    text: badge !== "" ? label + "، " + badge : label
    ringRadius: 14
    ownRing: false // drawn with the look, above it
    implicitWidth: pill.width + 6
    implicitHeight: pill.height + 10

    NumberAnimation on t {
        id: cycle
        from: 0
        to: 1
        duration: 2400
        loops: Animation.Infinite
        running: chip.visible && chip.windowShown
    }

    // The look, drawn in `drawIn` when the screen gives one (an item above
    // its flattened still part), in place otherwise.
    Follower {
        parent: chip.drawIn ? chip.drawIn : chip.chipItem
        target: chip

        GE.RectangularGlow {
            anchors.fill: pill
            glowRadius: 9
            spread: 0.1
            cornerRadius: 14 + glowRadius
            // Drawn once at its strongest; the swell is the item's opacity
            // (the same as the colour's alpha going 0.35 to 0.6), so the
            // glow is not shaded again every frame.
            color: Theme.withAlpha(Theme.fanousAmber, 0.6)
            cached: true
            opacity: (0.35 + 0.25 * Math.abs(Math.sin(2 * Math.PI * chip.t))) / 0.6
        }
        Item {
            id: pill
            x: 6
            y: 10
            width: content.implicitWidth + 28
            height: content.implicitHeight + 20

            GradientBox {
                anchors.fill: parent
                radius: 14
                from: Theme.promoFrom
                middle: Theme.promoMiddle
                threeStops: true
                to: Theme.promoTo
            }
            // The shimmer: a white band tilted by 0.35 rad, swept from
            // beyond the left edge to beyond the right one — a gradient
            // moving over the pill's rounded shape, so nothing is masked
            // or drawn off screen each frame.
            Shape {
                id: shimmer
                objectName: "shimmer"
                anchors.fill: parent
                visible: chip.shimmer < 1
                readonly property real r: Math.min(14, width / 2, height / 2)
                readonly property real cx: (2.4 * chip.shimmer - 0.7) * width
                readonly property real cy: height / 2
                readonly property real dx: Math.cos(0.35) * width / 2
                readonly property real dy: Math.sin(0.35) * width / 2
                ShapePath {
                    strokeWidth: -1
                    strokeColor: "transparent"
                    fillGradient: LinearGradient {
                        x1: shimmer.cx - shimmer.dx; y1: shimmer.cy - shimmer.dy
                        x2: shimmer.cx + shimmer.dx; y2: shimmer.cy + shimmer.dy
                        GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
                        GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.65) }
                        GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
                    }
                    startX: shimmer.r; startY: 0
                    PathLine { x: shimmer.width - shimmer.r; y: 0 }
                    PathArc { x: shimmer.width; y: shimmer.r; radiusX: shimmer.r; radiusY: shimmer.r }
                    PathLine { x: shimmer.width; y: shimmer.height - shimmer.r }
                    PathArc { x: shimmer.width - shimmer.r; y: shimmer.height; radiusX: shimmer.r; radiusY: shimmer.r }
                    PathLine { x: shimmer.r; y: shimmer.height }
                    PathArc { x: 0; y: shimmer.height - shimmer.r; radiusX: shimmer.r; radiusY: shimmer.r }
                    PathLine { x: 0; y: shimmer.r }
                    PathArc { x: shimmer.r; y: 0; radiusX: shimmer.r; radiusY: shimmer.r }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: "transparent"
                border.width: 1
                border.color: Theme.withAlpha(Theme.onPrimary, 0.45)
            }
            Row {
                id: content
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    name: "auto_awesome"
                    size: 17
                    color: Theme.onPrimary
                    rotation: chip.t * 360
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    id: labelText
                    text: chip.label
                    size: 13.5
                    weight: Font.Black
                    color: Theme.onPrimary
                    anchors.verticalCenter: parent.verticalCenter
                    layer.enabled: true
                    layer.effect: GE.DropShadow { radius: 4; samples: 9; color: Qt.rgba(0, 0, 0, 0.4); transparentBorder: true; cached: true }
                }
            }
        }
        Rectangle {
            // The badge: over the pill's top-left corner, outside its clip.
            objectName: "promoBadge"
            x: pill.x - 8
            y: pill.y - 11
            width: badgeText.implicitWidth + 14
            // One line of 1.4 times the text size, and 2 above and below.
            height: Math.round(badgeText.size * badgeText.lineHeightFactor) + 4
            radius: 9
            border.width: 1.4
            border.color: Theme.onPrimary
            scale: 1 + 0.08 * Math.abs(Math.sin(4 * Math.PI * chip.t))
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.promoTagFrom }
                GradientStop { position: 1; color: Theme.promoTagTo }
            }
            layer.enabled: true
            layer.effect: GE.DropShadow { radius: 8; samples: 17; color: Theme.withAlpha(Theme.danger, 0.6); transparentBorder: true; cached: true }
            AppText {
                id: badgeText
                anchors.centerIn: parent
                text: chip.badge
                size: 11
                weight: Font.Black
                color: Theme.onPrimary
                lineHeightFactor: 1.4
            }
        }
        FocusRing {
            anchors.fill: parent
            radius: chip.ringRadius
            shown: chip.focusShown
        }
    }
}
