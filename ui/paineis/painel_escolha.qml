import QtQuick
import Pravex

// The floating choice list: channel targets, output and input devices, lyric
// fonts. It hangs from the rectangle in PosicaoPopup (written by whoever
// opens it), covers the window with an invisible layer that closes it on a
// click outside, closes on Escape and scrolls 28 px per wheel event.
//   raiz                         the main window root
//   largura_janela, altura_janela the window's logical size
Item {
    id: painel
    property var raiz
    property real largura_janela: 0
    property real altura_janela: 0

    property real abertura
    property real deslocamento_rolagem: 0
    readonly property var caixa: Regras.colocar_escolha(raiz.tipo_escolha, PosicaoPopup.x, PosicaoPopup.y,
                                                        PosicaoPopup.largura, PosicaoPopup.altura,
                                                        raiz.altura_itens_escolha, largura_janela, altura_janela)
    readonly property real largura_painel: caixa.largura
    readonly property real altura_painel: caixa.altura
    readonly property real x_painel: caixa.x
    readonly property real y_painel: caixa.y - 8 * (1 - abertura)
    readonly property real visivel: altura_painel - 2
    readonly property real altura_conteudo: raiz.altura_itens_escolha + 8
    readonly property bool alca_visivel: Aparencia.tema_padrao && altura_conteudo > visivel

    width: largura_janela
    height: altura_janela

    NumberAnimation on abertura {
        from: 0; to: 1; duration: 130
        easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
    Component.onCompleted: teclas.forceActiveFocus()

    FocusScope {
        id: teclas
        objectName: "teclas_escolha"
        anchors.fill: parent
        Keys.onPressed: function (evento) {
            if (evento.text === "\u001b") {
                painel.raiz.fechar_escolha();
                evento.accepted = true;
            } else {
                evento.accepted = false;
            }
        }
    }

    // Clicks outside close the list; the wheel there stops here, so the page
    // beneath does not move away from the open list.
    MouseArea {
        id: fora
        anchors.fill: parent
        onClicked: painel.raiz.fechar_escolha()
        onWheel: function (roda) { roda.accepted = true }
    }

    Rectangle {
        id: moldura
        objectName: "moldura_escolha"
        x: painel.x_painel
        y: painel.y_painel
        width: painel.largura_painel
        height: painel.altura_painel
        radius: 8
        color: "transparent"
        clip: true

        FundoPainel {
            width: moldura.width
            height: moldura.height
            largura_janela: painel.largura_janela
            altura_janela: painel.altura_janela
            x_na_janela: painel.x_painel
            y_na_janela: painel.y_painel
        }
        Rectangle {
            width: moldura.width
            height: moldura.height
            radius: 8
            color: "transparent"
            border.color: Aparencia.cor_borda_escolha
            border.width: Math.max(1.2 / EscalaJanela.fator, 1)
        }
        // Presses and the wheel inside the panel that no entry takes end here.
        MouseArea {
            width: moldura.width
            height: moldura.height
            onWheel: function (roda) { roda.accepted = true }
        }

        Item {
            id: janela_lista
            x: 1
            y: 1
            width: moldura.width - 2
            height: painel.visivel
            clip: true

            Item {
                id: conteudo_lista
                objectName: "conteudo_escolha"
                y: painel.deslocamento_rolagem
                width: janela_lista.width
                height: painel.altura_conteudo

                MouseArea {
                    anchors.fill: parent
                    onWheel: function (roda) {
                        painel.deslocamento_rolagem = Regras.rolar_escolha(painel.deslocamento_rolagem,
                                                                           roda.angleDelta.y, painel.visivel,
                                                                           painel.altura_conteudo);
                        roda.accepted = true;
                    }
                }
                Repeater {
                    id: entradas
                    model: painel.raiz.itens_escolha
                    delegate: EntradaEscolha {
                        raiz: painel.raiz
                        lista: painel
                    }
                }
            }
        }

        Loader {
            id: barra_rolagem_escolha
            active: painel.alca_visivel
            readonly property var alca: Regras.alca_escolha(painel.deslocamento_rolagem, painel.visivel, painel.altura_conteudo)
            x: moldura.width - 8
            y: alca.y
            width: 4
            height: alca.altura
            sourceComponent: Rectangle {
                radius: 2
                color: Aparencia.cor_item_escolha
                MouseArea {
                    property real inicio: 0
                    anchors.fill: parent
                    onPressed: function (m) { inicio = m.y; }
                    onPositionChanged: function (m) {
                        if (pressed)
                            painel.deslocamento_rolagem = Regras.arrastar_alca_escolha(
                                painel.deslocamento_rolagem, m.y - inicio, painel.visivel, painel.altura_conteudo);
                    }
                }
            }
        }
    }
}
