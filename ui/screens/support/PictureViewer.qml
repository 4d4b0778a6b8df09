import QtQuick
import QtQuick.Templates as T
import Zorvik.Kit

// A picture full screen on black, 12 from the window's edges: the wheel,
// a pinch or a double press zooms (up to five times), a drag moves it,
// Escape or the close button leaves. A picture that cannot be shown says
// so instead of leaving the black.
T.Popup {
    id: viewer
    objectName: "pictureViewer"
    property alias source: full.source
    parent: T.Overlay.overlay
    x: 12
    y: 12
    width: parent ? parent.width - 24 : 0
    height: parent ? parent.height - 24 : 0
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    onClosed: destroy()
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    background: Rectangle { color: "black"; radius: 12 }

    readonly property real fitScale: full.implicitWidth > 0
        ? Math.min(1, width / full.implicitWidth, height / full.implicitHeight) : 1
    property real zoom: 1
    function zoomTo(value, cx, cy) {
        const next = Math.max(1, Math.min(5, value))
        // The point under the pointer stays where it is.
        const px = (area.contentX + cx) / area.contentWidth
        const py = (area.contentY + cy) / area.contentHeight
        zoom = next
        area.contentX = Math.max(0, px * area.contentWidth - cx)
        area.contentY = Math.max(0, py * area.contentHeight - cy)
        area.returnToBounds()
    }

    clip: true
    Component.onCompleted: open()

    Flickable {
        id: area
        objectName: "pictureArea"
        anchors.fill: parent
        contentWidth: Math.max(width, full.implicitWidth * viewer.fitScale * viewer.zoom)
        contentHeight: Math.max(height, full.implicitHeight * viewer.fitScale * viewer.zoom)
        boundsBehavior: Flickable.StopAtBounds
        Image {
            id: full
            objectName: "fullPicture"
            width: implicitWidth * viewer.fitScale * viewer.zoom
            height: implicitHeight * viewer.fitScale * viewer.zoom
            x: (area.contentWidth - width) / 2
            y: (area.contentHeight - height) / 2
            smooth: true
            mipmap: true
            // Decoded away from the window's thread (a large one takes a
            // while); the provider bounds its size.
            asynchronous: true
        }
        PinchHandler {
            target: null
            property real startZoom: 1
            onActiveChanged: if (active) startZoom = viewer.zoom
            onActiveScaleChanged: viewer.zoomTo(startZoom * activeScale, centroid.position.x, centroid.position.y)
        }
        WheelHandler {
            target: null
            onWheel: event => viewer.zoomTo(viewer.zoom * (event.angleDelta.y > 0 ? 1.25 : 0.8),
                                            point.position.x, point.position.y)
        }
        TapHandler {
            onDoubleTapped: (eventPoint) => viewer.zoomTo(viewer.zoom > 1 ? 1 : 2.5,
                                                          eventPoint.position.x, eventPoint.position.y)
        }
    }
    Spinner {
        anchors.centerIn: parent
        visible: full.status === Image.Loading
        width: 34; height: 34
        color: Theme.brandCyan
    }
    Column {
        objectName: "pictureViewerBroken"
        visible: full.status === Image.Error || (full.status === Image.Ready && full.implicitWidth <= 0)
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12
        Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "broken_image"; size: 56; color: Theme.mutedText }
        AppText {
            objectName: "pictureViewerBrokenText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.mutedText
            text: "این عکس را نمی‌شود نمایش داد."
        }
    }
    Pressable {
        objectName: "pictureViewerClose"
        text: "بستن"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 8
        width: 44; height: 44
        circle: true
        onClicked: viewer.close()
        Rectangle { anchors.fill: parent; radius: 22; color: Qt.rgba(0, 0, 0, 0.5) }
        Icon { anchors.centerIn: parent; name: "close"; color: "white" }
    }
}
