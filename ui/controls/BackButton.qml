import QtQuick

// The back arrow of a full-page screen: an arrow pointing right, the back
// direction of a right-to-left layout. The screen says where back is.
Pressable {
    objectName: "backButton"
    text: "بازگشت"
    width: 44
    height: 44
    circle: true
    Icon { width: 44; height: 44; name: "arrow_forward" }
}
