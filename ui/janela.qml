import QtQuick
import QtQuick.Window

Window {
    id: janela
    title: "PRAVEX"
    width: 1040
    height: 684
    minimumWidth: 640
    minimumHeight: 400
    visible: false
    color: "#16161d"
}
