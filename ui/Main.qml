import QtQuick
import Zorvik.Kit

// Root of the client's window. Everything below is laid out right to left.
Item {
    id: root
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Backdrop {
        anchors.fill: parent

        Column {
            anchors.centerIn: parent
            spacing: 14

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/assets/images/logo_mark.png"
                width: 190
                height: 190
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Zorvik VPN"
                size: 30
                weight: Font.Black
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "پایدار و بیمرز"
                size: 15
                color: "#8A97B8"
            }
        }
    }
}
