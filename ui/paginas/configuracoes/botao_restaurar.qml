import QtQuick
import Pravex

// The round arrow beside a changed setting's control; a click asks for the
// default back. It does not hide itself: the refreshed row removes it.
Item {
    id: botao
    signal clicado()
    width: 28
    height: 28

    Simbolo {
        anchors.centerIn: parent
        text: "↺"
        font.pixelSize: 15
        color: toque.containsMouse ? Aparencia.cor_destaque : Aparencia.cor_texto_secundario
    }
    MouseArea {
        id: toque
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: botao.clicado()
    }
}
