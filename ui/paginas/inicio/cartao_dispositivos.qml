import QtQuick
import Pravex

// The Dispositivos card: the controller's line and the default output and
// input devices, as a block centred in the card under a fixed header.
Item {
    id: cartao
    property var raiz: null

    readonly property real topo_bloco: (height - 232) / 2
    readonly property bool conectado: raiz ? raiz.controle_conectado : false

    component Rotulo: Text {
        height: 16
        width: implicitWidth
        font.family: "Inter"
        font.pixelSize: 11
        color: Aparencia.cor_texto_fraco
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component Valor: Text {
        height: 18
        font.family: "Inter"
        font.pixelSize: 12
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Icone {
        x: 21; y: 15; width: 22; height: 22
        glifo: "\ue713"
        tamanho: 17
        cor: Aparencia.cor_destaque
    }
    Text {
        x: 52; y: 15; height: 22
        width: implicitWidth
        text: "Dispositivos"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 16
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rotulo { x: 24; y: cartao.topo_bloco + 50; text: "Controle" }
    Etiqueta {
        id: ponto_controle
        x: 24; y: cartao.topo_bloco + 72
        width: 8; height: 8
        variante: cartao.conectado ? 1 : 3
    }
    Valor {
        id: linha_controle
        x: 40; y: cartao.topo_bloco + 67
        width: cartao.width - 48
        text: cartao.raiz ? cartao.raiz.status_controle : ""
    }
    Rotulo { x: 24; y: cartao.topo_bloco + 96; text: "Saída de som" }
    Valor {
        id: saida_padrao
        x: 24; y: cartao.topo_bloco + 113
        width: cartao.width - 30
        text: cartao.raiz ? cartao.raiz.dispositivo_saida : ""
    }
    Rotulo { x: 24; y: cartao.topo_bloco + 140; text: "Microfone" }
    Valor {
        id: entrada_padrao
        x: 24; y: cartao.topo_bloco + 157
        width: cartao.width - 30
        text: cartao.raiz ? cartao.raiz.dispositivo_entrada : ""
    }
    Text {
        id: link_configuracoes
        x: 24; y: cartao.topo_bloco + 192; height: 20
        width: implicitWidth
        text: "Configurações  ›"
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
            onClicked: cartao.raiz.navegar(Regras.pagina("ajustes"))
        }
    }
}
