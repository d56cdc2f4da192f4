import QtQuick
import Pravex

// The Canais card: the header with the link to Aplicativos and one strip per
// channel, filling the card edge to edge in one row (one-row card) or two.
Item {
    id: cartao
    property var raiz: null
    property int linhas: 1

    readonly property int colunas: Regras.colunas_canais(faixas.count, linhas)
    readonly property real largura_faixa: width / colunas
    readonly property real altura_faixa: (height - 46) / linhas

    Icone {
        x: 21; y: 17; width: 22; height: 22
        glifo: "\ue767"
        tamanho: 17
        cor: Aparencia.cor_destaque
    }
    Text {
        x: 52; y: 17; height: 22
        width: implicitWidth
        text: "Canais"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 16
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: link_aplicativos
        x: cartao.width - 24 - width
        y: 18; height: 20
        width: implicitWidth
        text: cartao.width > 420 ? "Escolher aplicativos  ›" : "Aplicativos  ›"
        font.family: "Inter"
        font.pixelSize: 12
        color: toque_link.containsMouse ? Aparencia.cor_destaque : Aparencia.cor_texto_secundario
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        MouseArea {
            id: toque_link
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: cartao.raiz.navegar(Regras.pagina("apps"))
        }
    }

    Repeater {
        id: faixas
        model: cartao.raiz ? cartao.raiz.canais : null
        delegate: FaixaCanalInicio {
            raiz: cartao.raiz
            x: cartao.largura_faixa * (index % cartao.colunas)
            y: 46 + cartao.altura_faixa * Math.floor(index / cartao.colunas)
            width: cartao.largura_faixa
            height: cartao.altura_faixa
        }
    }
}
