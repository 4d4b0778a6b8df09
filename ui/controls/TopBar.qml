import QtQuick

// The transparent top bar of a full-page screen: the back arrow at the
// start side and the title centred. `back` is its press.
Item {
    id: bar
    property alias title: titleText.text
    property alias titleName: titleText.objectName
    signal back()
    width: parent ? parent.width : 0
    height: 64
    z: 2
    BackButton {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        onClicked: bar.back()
    }
    AppText {
        id: titleText
        anchors.centerIn: parent
        size: 18
        weight: Font.Bold
    }
}
