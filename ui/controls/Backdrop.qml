import QtQuick

// Full-screen background of every screen: page colour, the background
// picture, a top-to-bottom scrim and a cyan glow that fades in above 1.0.
Item {
    id: root
    property real glow: 1.0
    default property alias content: holder.data

    Rectangle {
        anchors.fill: parent
        color: "#060A18"
    }
    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/bg.jpg"
        fillMode: Image.PreserveAspectCrop
        asynchronous: false
        cache: true
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(6 / 255, 10 / 255, 24 / 255, 0.35) }
            GradientStop { position: 0.5; color: Qt.rgba(6 / 255, 10 / 255, 24 / 255, 0.15) }
            GradientStop { position: 1.0; color: Qt.rgba(6 / 255, 10 / 255, 24 / 255, 0.30) }
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
