import QtQuick
import Zorvik.Kit

// A left-to-right fragment (a username, "120 ms", a clock, a version) on a
// right-to-left screen: the value between a left-to-right isolate and its
// end, so its own order holds and it does not reorder the text around it.
AppText {
    property string value
    text: "\u2066" + value + "\u2069"
}
