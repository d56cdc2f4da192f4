import QtQuick
import Pravex

// One card kind in the add-card menu. A kind that fits at the clicked cell
// lights up and adds the card; one that does not is greyed and inert.
MouseArea {
    id: entrada
    property var raiz: null
    required property var model
    required property int index

    readonly property bool cabe: model.cabe

    width: 280
    height: 52
    hoverEnabled: true
    cursorShape: cabe ? Qt.PointingHandCursor : Qt.ArrowCursor
    onClicked: if (cabe) raiz.adicionar_cartao(model.id_cartao)

    Rectangle {
        width: 280
        height: 52
        radius: 8
        color: entrada.containsMouse && entrada.cabe ? Aparencia.cor_botao_destaque_fundo : "transparent"
    }
    Image {
        y: -3; width: 56; height: 56
        source: entrada.cabe ? entrada.raiz.imagem_botao_redondo_destaque : entrada.raiz.imagem_botao_redondo
        Accessible.role: Accessible.Graphic
    }
    Icone {
        x: 10; y: 7; width: 36; height: 36
        glifo: entrada.model.glifo
        tamanho: 17
        cor: entrada.cabe ? Aparencia.cor_destaque : Aparencia.cor_texto_fraco
    }
    Text {
        x: 60; y: 7; height: 22
        width: implicitWidth
        text: entrada.model.nome
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 15
        color: entrada.cabe ? Aparencia.cor_texto : Aparencia.cor_texto_fraco
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        x: 60; y: 29; height: 16
        width: implicitWidth
        text: entrada.model.regra
        font.family: "Inter"
        font.pixelSize: 11
        color: entrada.cabe ? Aparencia.cor_texto_secundario : "#e0a84a"
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        id: sinal_adicionar
        active: entrada.cabe
        x: 253; y: 16
        sourceComponent: Icone {
            width: 16; height: 20
            glifo: "\ue710"
            tamanho: 15
            cor: entrada.containsMouse ? Aparencia.cor_destaque : Aparencia.cor_texto_secundario
        }
    }
}
