import QtQuick
import Pravex

// A free grid cell in edit mode: a dashed tile whose click opens the
// add-card menu for that cell.
MouseArea {
    id: celula
    property var raiz: null
    required property var model

    x: model.x
    y: model.y
    width: model.largura
    height: model.altura
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
    onClicked: raiz.abrir_menu_cartoes(model.linha, model.coluna)

    Image {
        source: celula.containsMouse ? celula.model.imagem_destaque : celula.model.imagem
        Accessible.role: Accessible.Graphic
    }
    Icone {
        glifo: "\ue710"
        tamanho: 21
        cor: Aparencia.cor_texto_secundario
        y: celula.height / 2 - 22
        width: celula.width
        height: 28
    }
    Text {
        text: "Adicionar cartão"
        font.family: "Inter"
        font.pixelSize: 12
        y: celula.height / 2 + 9
        width: celula.width
        height: 18
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Aparencia.cor_texto_secundario
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
