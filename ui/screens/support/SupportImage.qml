import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Zorvik.Kit
import Zorvik.Models

// A message's picture: downloaded once shown (or taken from the pictures
// of this run), 220 wide and as high as its proportions give; a press
// opens it full screen.
Item {
    id: picture
    required property SupportModel chat
    required property var messageId
    required property bool wanted
    required property int state
    required property string source
    required property int shownHeight
    objectName: "picture_" + messageId
    width: 220
    // Shown, unless its bytes fail to decode after all.
    readonly property bool drawn: state === SupportModel.PictureShown && image.status !== Image.Error
    height: (drawn ? shownHeight : 140) + 6
    Component.onCompleted: if (wanted) chat.showPicture(messageId)

    Rectangle {
        visible: !picture.drawn
        width: 220; height: 140
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.26)
        Spinner {
            anchors.centerIn: parent
            visible: picture.state === SupportModel.PictureLoading || picture.state === SupportModel.NoPicture
            width: 22; height: 22
            strokeWidth: 2
            color: Theme.brandCyan
        }
        Icon {
            objectName: "brokenPicture_" + picture.messageId
            anchors.centerIn: parent
            visible: picture.state === SupportModel.PictureBroken || (picture.state === SupportModel.PictureShown && !picture.drawn)
            name: "broken_image"
            size: 34
            color: Theme.mutedText
        }
    }

    Pressable {
        objectName: "shownPicture_" + picture.messageId
        visible: picture.drawn
        text: "نمایش عکس"
        width: 220
        height: picture.shownHeight
        ringRadius: 12
        onClicked: viewer.createObject(T.Overlay.overlay, { source: picture.source }) // it opens itself
        Image {
            id: image
            anchors.fill: parent
            source: picture.source
            // Decoded at the size shown.
            sourceSize.width: 220 * Screen.devicePixelRatio
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: false
        }
        Rectangle { id: corners; anchors.fill: parent; radius: 12; visible: false }
        OpacityMask { anchors.fill: parent; source: image; maskSource: corners }
    }

    Component {
        id: viewer
        PictureViewer {}
    }
}
