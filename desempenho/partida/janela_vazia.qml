import QtQuick
import QtQuick.Window

// The toolkit's floor for the start-up measure: a frameless window of the
// main window's size and background with nothing in it.
Window {
    flags: Qt.Window | Qt.FramelessWindowHint
    title: "PRAVEX"
    color: "#0f0d16"
    width: 1040
    height: 684
    visible: true
}
