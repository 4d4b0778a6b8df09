import QtQuick
import Zorvik.Kit

// The red pill over a header button: the count, or "9+" from ten on, in
// Persian digits.
Rectangle {
    id: badge
    property int count: 0
    // The count's name for the tests (one per button).
    property string textName: "badgeText"
    readonly property string label: KitBridge.fa(count >= 10 ? "9+" : String(count))

    visible: count > 0
    height: 20
    width: Math.max(20, text.implicitWidth + 10)
    radius: 10
    color: Theme.danger
    border.width: 2
    border.color: Theme.pageBackground

    AppText {
        id: text
        objectName: badge.textName
        anchors.centerIn: parent
        text: badge.label
        size: 10.5
        weight: Font.ExtraBold
        color: Theme.onPrimary
        lineHeightFactor: 1.1
    }
}
