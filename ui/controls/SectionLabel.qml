import QtQuick
import Zorvik.Kit

// A section label followed by 10 pixels of space.
Item {
    property alias text: caption.text
    implicitWidth: caption.implicitWidth
    implicitHeight: caption.implicitHeight + 10
    AppText { id: caption; size: 15.5; weight: Font.ExtraBold }
}
