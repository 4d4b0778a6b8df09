import QtQuick
import QtQuick.Window
import Zorvik.Kit
import QtQuick.Shapes

// Full-screen background of every screen: page colour, the background
// picture, a top-to-bottom scrim and a cyan glow that fades in above 1.0.
//
// With `flatten`, the background and the screen's content are drawn once
// into one texture, drawn again only when something in them changes: a
// frame then costs one textured rectangle plus whatever animates, which the
// screen puts into `overlay` (above everything, in Followers over the places
// where it belongs).
Item {
    id: root
    property real glow: 1.0
    property bool flatten: false
    default property alias content: holder.data
    // Above the flattened part, the same size.
    readonly property alias overlay: overlayItem

    Item {
        id: flat
        anchors.fill: parent
        layer.enabled: root.flatten

        // The page colour, picture, scrim and glow. In a flattened screen a
        // texture of its own, so that drawing the screen again (a clock
        // ticking) costs one textured rectangle for them instead of four
        // full-window layers and a radial gradient; elsewhere not (two
        // full-window buffers more for a screen that is drawn only now and
        // then).
        Item {
            id: still
            anchors.fill: parent
            layer.enabled: root.flatten

            Rectangle {
                anchors.fill: parent
                color: Theme.pageBackground
            }
            Image {
                objectName: "picture"
                anchors.fill: parent
                // A texture of the pixels it covers (the provider decodes the
                // picture for it, cropped, and keeps no copy), in steps of 64
                // device pixels so that a resize decodes it again only now
                // and then.
                readonly property int pixelsWide: Math.ceil(width * Screen.devicePixelRatio / 64) * 64
                readonly property int pixelsHigh: Math.ceil(height * Screen.devicePixelRatio / 64) * 64
                source: pixelsWide > 0 && pixelsHigh > 0 ? "image://backdrop/" + pixelsWide + "x" + pixelsHigh : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: false
                cache: true
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Theme.scrimTop }
                    GradientStop { position: 0.5; color: Theme.scrimMiddle }
                    GradientStop { position: 1.0; color: Theme.scrimBottom }
                }
            }
            // Cyan glow, shown only above level 1.0 and faded in and out.
            Shape {
                id: glowLayer
                objectName: "glow"
                anchors.fill: parent
                enabled: false
                opacity: root.glow > 1.0 ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 600 } }
                readonly property real cx: width / 2
                readonly property real cy: height / 2 + 0.15 * height / 2
                readonly property real r: 0.9 * Math.min(width, height)
                ShapePath {
                    strokeWidth: 0
                    strokeColor: "transparent"
                    fillGradient: RadialGradient {
                        centerX: glowLayer.cx; centerY: glowLayer.cy; centerRadius: glowLayer.r
                        focalX: glowLayer.cx; focalY: glowLayer.cy
                        GradientStop { position: 0; color: Theme.glow }
                        GradientStop { position: 1; color: "transparent" }
                    }
                    startX: 0; startY: 0
                    PathLine { x: glowLayer.width; y: 0 }
                    PathLine { x: glowLayer.width; y: glowLayer.height }
                    PathLine { x: 0; y: glowLayer.height }
                    PathLine { x: 0; y: 0 }
                }
            }
        }
        Item {
            id: holder
            anchors.fill: parent
        }
    }
    Item {
        id: overlayItem
        anchors.fill: parent
    }
}
