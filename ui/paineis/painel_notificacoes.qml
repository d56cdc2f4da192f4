import QtQuick
import Pravex

// The notifications panel under the bell: a header with "Limpar tudo", the
// empty state or one EntradaNotificacao per row of `notificacoes`, scrolling
// 30 px per wheel event past 560 px. It closes on Escape; a click elsewhere
// lands on the window's backdrop (fundo_notificacoes).
//   raiz                         the main window root
//   largura_janela, altura_janela the window's logical size
FocusScope {
    id: painel
    property var raiz
    property real largura_janela: 0
    property real altura_janela: 0

    property real rolagem: 0
    property real abertura
    readonly property real altura_painel: Math.min(raiz.altura_notificacoes, 560) + 2

    x: largura_janela - 624
    y: 42 - 8 * (1 - abertura)
    width: 402
    height: altura_painel

    NumberAnimation on abertura {
        from: 0; to: 1; duration: 130
        easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
    Component.onCompleted: forceActiveFocus()
    Keys.onPressed: function (evento) {
        if (evento.text === "\u001b") {
            painel.raiz.fechar_notificacoes();
            evento.accepted = true;
        } else {
            evento.accepted = false;
        }
    }

    FundoPainel {
        width: 402
        height: painel.altura_painel
        largura_janela: painel.largura_janela
        altura_janela: painel.altura_janela
        x_na_janela: painel.x
        y_na_janela: painel.y
    }

    Item {
        width: 402
        height: painel.altura_painel
        clip: true

        MouseArea {
            anchors.fill: parent
            onWheel: function (roda) {
                painel.rolagem = Regras.rolar_notificacoes(painel.rolagem, roda.angleDelta.y,
                                                           painel.raiz.altura_notificacoes);
                roda.accepted = true;
            }
        }

        Item {
            id: conteudo_notificacoes
            objectName: "conteudo_notificacoes"
            x: 1
            y: 1 - painel.rolagem
            width: 400
            height: painel.raiz.altura_notificacoes

            Text {
                text: "Notificações"
                x: 18
                y: 16
                height: 24
                font.family: "Inter"
                font.weight: Font.DemiBold
                font.pixelSize: 17
                color: Aparencia.cor_texto
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Loader {
                id: limpar_tudo
                active: entradas.count > 0
                x: 382 - width
                y: 19
                height: 18
                sourceComponent: MouseArea {
                    id: toque_limpar
                    implicitWidth: rotulo_limpar.implicitWidth
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: painel.raiz.limpar_notificacoes()
                    Text {
                        id: rotulo_limpar
                        text: "Limpar tudo"
                        x: (parent.width - width) / 2
                        y: (18 - height) / 2
                        font.family: "Inter"
                        font.pixelSize: 13
                        color: toque_limpar.containsMouse ? Aparencia.cor_destaque : Aparencia.cor_texto_secundario
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Rectangle {
                x: 14
                y: 52
                width: 372
                height: 1
                color: Aparencia.cor_notificacoes_fundo
            }

            Loader {
                id: notificacoes_vazio
                active: entradas.count === 0
                y: 83
                width: 400
                height: 22
                sourceComponent: Text {
                    text: "Nenhuma notificação por aqui."
                    font.family: "Inter"
                    font.pixelSize: 15
                    color: Aparencia.cor_texto_fraco
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Repeater {
                id: entradas
                model: painel.raiz.notificacoes
                delegate: EntradaNotificacao {
                    raiz: painel.raiz
                    total: entradas.count
                }
            }
        }
    }

    Rectangle {
        width: 402
        height: painel.altura_painel
        radius: 8
        color: "transparent"
        border.color: Aparencia.cor_painel_borda
        border.width: Math.max(1.2 / EscalaJanela.fator, 1)
    }
}
