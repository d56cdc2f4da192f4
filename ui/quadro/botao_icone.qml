import QtQuick
import Pravex

// Square-cornered button with one glyph that lights up under the pointer.
Item {
    id: botao
    property string glifo: ""
    property real tamanho_glifo: 17.3
    property color cor_glifo: Aparencia.cor_texto_secundario
    property color cor_glifo_sobre: Aparencia.cor_texto
    property color cor_fundo_sobre: "transparent"
    signal clicado()

    readonly property bool sobre: toque.containsMouse

    Rectangle {
        anchors.fill: parent
        color: botao.sobre ? botao.cor_fundo_sobre : "transparent"
    }
    MouseArea {
        id: toque
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: botao.clicado()
    }
    Icone {
        glifo: botao.glifo
        tamanho: botao.tamanho_glifo
        cor: botao.sobre ? botao.cor_glifo_sobre : botao.cor_glifo
        width: implicitWidth
        height: implicitHeight
        x: (botao.width - width) / 2
        y: (botao.height - height) / 2
    }
}
