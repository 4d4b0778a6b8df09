import QtQuick
import QtQuick.Window

// The brand mark, `size` pixels square, decoded at the size it is shown:
// no mipmaps to build and no 512-pixel texture for a 38-pixel picture.
Image {
    property real size: 120
    width: size
    height: size
    source: "image://picture/logo_mark"
    sourceSize.width: Math.ceil(size * Screen.devicePixelRatio)
    sourceSize.height: Math.ceil(size * Screen.devicePixelRatio)
    fillMode: Image.PreserveAspectFit
    smooth: true
}
