import QtQuick
import Pravex

// The Equalizador card: the header with the switch (and the page link on
// wide cards), the seven bands over the response curve, the wheel that
// nudges the band under the pointer, and the Equalizer APO action button
// while one is needed.
MouseArea {
    id: cartao
    property var raiz: null

    readonly property string rotulo_acao: raiz ? raiz.rotulo_acao_equalizador : ""
    // The bottom end of every band track: room for the labels, and for the
    // action button while it shows.
    readonly property real base_faixas: height - (rotulo_acao === "" ? 36 : 62)
    readonly property bool ativo: raiz ? raiz.equalizador_ligado && raiz.equalizador_ok : false

    acceptedButtons: Qt.NoButton
    // The bottom 40 px (labels, button) leave the wheel to the page.
    onWheel: function (e) {
        if (!raiz || e.y > height - 40 || e.angleDelta.y === 0) {
            e.accepted = false
            return
        }
        raiz.rolar_equalizador(e.x, e.angleDelta.y)
        e.accepted = true
    }

    Icone {
        x: 21; y: 15; width: 22; height: 22
        glifo: "\ue9e9"
        tamanho: 17
        cor: Aparencia.cor_destaque
    }
    Text {
        x: 52; y: 15; height: 22
        width: implicitWidth
        text: "Equalizador"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 16
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Chave {
        id: chave_equalizador
        x: cartao.width - 62; y: 15
        ligado: cartao.raiz ? cartao.raiz.equalizador_ligado : false
        onAlternar: cartao.raiz.alternar_equalizador()
    }
    Loader {
        id: link_equalizador
        active: cartao.width >= 420
        x: cartao.width - 76 - width; y: 16
        sourceComponent: Text {
            height: 20
            width: implicitWidth
            text: "Abrir  ›"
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
                onClicked: cartao.raiz.navegar(Regras.pagina("eq"))
            }
        }
    }

    Repeater {
        model: cartao.raiz ? cartao.raiz.bandas_cartao_equalizador : null
        delegate: Rectangle {
            required property var model
            x: model.x - 2; y: 70
            width: 4; height: cartao.base_faixas - 70
            color: Aparencia.cor_trilho_banda
        }
    }
    Image {
        source: cartao.raiz ? cartao.raiz.curva_cartao_equalizador : ""
        Accessible.role: Accessible.Graphic
    }
    Repeater {
        id: bandas
        model: cartao.raiz ? cartao.raiz.bandas_cartao_equalizador : null
        delegate: Item {
            id: banda
            required property var model
            required property int index
            readonly property real zero: (cartao.base_faixas + 70) / 2
            width: cartao.width
            height: cartao.height

            Rectangle {
                x: banda.model.x - 2
                y: Math.min(banda.model.y, banda.zero)
                width: 4
                height: Math.abs(banda.model.y - banda.zero)
                color: cartao.ativo ? banda.model.cor_destaque : banda.model.cor
            }
            Image {
                x: banda.model.x - 9; y: banda.model.y - 9
                width: 18; height: 18
                source: cartao.ativo ? Aparencia.imagem_bolinha_pequena_destaque : Aparencia.imagem_bolinha_pequena
                Accessible.role: Accessible.Graphic
            }
            Text {
                x: banda.model.x - 30; y: 47
                width: 60; height: 16
                text: banda.model.texto_ganho
                font.family: "Inter"
                font.weight: Font.DemiBold
                font.pixelSize: 11
                color: cartao.ativo ? Aparencia.cor_texto : Aparencia.cor_texto_secundario
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                x: banda.model.x - 40; y: cartao.base_faixas + 8
                width: 80; height: 16
                text: banda.model.rotulo
                font.family: "Inter"
                font.pixelSize: 11
                color: Aparencia.cor_texto_secundario
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MouseArea {
                x: banda.model.x - banda.model.meia_largura; y: 62
                width: 2 * banda.model.meia_largura
                height: cartao.base_faixas - 54
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.SizeVerCursor
                // A double click resets when its second press comes up.
                property bool duplo: false
                onPressed: function (e) { banda.enviar(e.y) }
                onPositionChanged: function (e) { if (!duplo) banda.enviar(e.y) }
                onDoubleClicked: duplo = true
                onReleased: if (duplo) cartao.raiz.ajustar_banda(banda.model.chave, 0)
                onPressedChanged: if (!pressed) duplo = false
            }
            function enviar(py) {
                cartao.raiz.ajustar_banda(banda.model.chave, Regras.ganho_sob_ponteiro(py, cartao.base_faixas))
            }
        }
    }

    Loader {
        id: botao_acao_cartao_eq
        active: cartao.rotulo_acao !== ""
        readonly property real b: Math.min(cartao.width - 48, 220)
        x: (cartao.width - b) / 2; y: cartao.height - 38
        sourceComponent: BotaoPilula {
            width: botao_acao_cartao_eq.b
            height: 28
            estilo: "destaque"
            texto: cartao.rotulo_acao
            tamanho_texto: 12
            onClicado: cartao.raiz.acao_equalizador()
        }
    }
}
