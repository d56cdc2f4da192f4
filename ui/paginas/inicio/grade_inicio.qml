import QtQuick
import Pravex

// One card frame of the home grid: the rounded card at its row's place, the
// body its kind names and, in edit mode, the edit parts over the body.
Rectangle {
    id: cartao
    property var raiz: null
    required property var model
    required property int index

    readonly property string id_cartao: model.id_cartao
    readonly property bool editando: raiz ? raiz.editando_cartoes : false
    readonly property real borda: Math.max(1.2 / EscalaJanela.fator, 1)

    x: model.x
    y: model.y
    width: model.largura
    height: model.altura
    radius: 16
    color: Aparencia.cor_cartao_fundo
    border.color: Aparencia.cor_cartao_borda
    border.width: borda

    // Cut inside the border, so a body never draws over it.
    Item {
        id: recorte
        x: cartao.borda
        y: cartao.borda
        width: cartao.width - 2 * cartao.borda
        height: cartao.height - 2 * cartao.borda
        clip: true

        Item {
            x: -cartao.borda
            y: -cartao.borda
            width: cartao.width
            height: cartao.height

            Loader {
                id: cartao_canais
                active: cartao.id_cartao === "canais"
                sourceComponent: CartaoCanais {
                    raiz: cartao.raiz
                    width: cartao.width
                    height: cartao.height
                    linhas: cartao.model.linhas
                }
            }
            Loader {
                id: cartao_microfone
                active: cartao.id_cartao === "mic"
                sourceComponent: CartaoMicrofone { raiz: cartao.raiz; width: cartao.width; height: cartao.height }
            }
            Loader {
                id: cartao_midia
                active: cartao.id_cartao === "midia"
                sourceComponent: CartaoMidia { raiz: cartao.raiz; width: cartao.width; height: cartao.height }
            }
            Loader {
                id: cartao_dispositivos
                active: cartao.id_cartao === "disp"
                sourceComponent: CartaoDispositivos { raiz: cartao.raiz; width: cartao.width; height: cartao.height }
            }
            Loader {
                id: cartao_equalizador
                active: cartao.id_cartao === "eq"
                sourceComponent: CartaoEqualizador { raiz: cartao.raiz; width: cartao.width; height: cartao.height }
            }

            Loader {
                id: alca_mover
                active: cartao.editando
                sourceComponent: AreaArrastoCartao {
                    raiz: cartao.raiz
                    id_cartao: cartao.id_cartao
                    modo: 0
                    width: cartao.width
                    height: cartao.height
                    cursorShape: Qt.SizeAllCursor
                    Image {
                        source: cartao.model.moldura
                        Accessible.role: Accessible.Graphic
                    }
                    Icone {
                        glifo: cartao.model.glifo
                        tamanho: 24
                        cor: Aparencia.cor_texto
                        y: cartao.height / 2 - 27
                        width: cartao.width
                        height: 30
                    }
                    Text {
                        text: cartao.model.nome
                        font.family: "Inter"
                        font.weight: Font.DemiBold
                        font.pixelSize: 16
                        y: cartao.height / 2 + 5
                        width: cartao.width
                        height: 22
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Aparencia.cor_texto
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Loader {
                id: alcas_largura
                active: cartao.editando && cartao.model.muda_largura
                sourceComponent: Item {
                    width: cartao.width
                    height: cartao.height
                    Repeater {
                        model: [false, true]
                        delegate: AreaArrastoCartao {
                            id: alca_largura
                            required property bool modelData
                            raiz: cartao.raiz
                            id_cartao: cartao.id_cartao
                            modo: modelData ? 2 : 1
                            x: modelData ? cartao.width - 14 : 0
                            y: 34
                            width: 14
                            height: cartao.height - 48
                            cursorShape: Qt.SizeHorCursor
                            Rectangle {
                                x: alca_largura.modelData ? 5.5 : 3.5
                                y: cartao.height / 2 - 34 - 22
                                width: 5
                                height: 44
                                radius: 2.5
                                color: Aparencia.cor_alca_cartao
                            }
                        }
                    }
                }
            }

            Loader {
                id: alcas_altura
                active: cartao.editando && cartao.model.muda_altura
                sourceComponent: Item {
                    width: cartao.width
                    height: cartao.height
                    Repeater {
                        model: [false, true]
                        delegate: AreaArrastoCartao {
                            id: alca_altura
                            required property bool modelData
                            raiz: cartao.raiz
                            id_cartao: cartao.id_cartao
                            modo: modelData ? 4 : 3
                            x: 14
                            y: modelData ? cartao.height - 14 : 0
                            // The top strip leaves the top right corner to the remove button.
                            width: modelData ? cartao.width - 28 : cartao.width - 48
                            height: 14
                            cursorShape: Qt.SizeVerCursor
                            Rectangle {
                                x: cartao.width / 2 - 14 - 22
                                y: alca_altura.modelData ? 5.5 : 3.5
                                width: 44
                                height: 5
                                radius: 2.5
                                color: Aparencia.cor_alca_cartao
                            }
                        }
                    }
                }
            }

            Loader {
                id: botao_remover
                active: cartao.editando
                x: cartao.width - 29
                y: 7
                sourceComponent: Rectangle {
                    width: 22
                    height: 22
                    radius: 11
                    color: "#ff6b81"
                    Icone {
                        glifo: "\ue711"
                        tamanho: 9
                        cor: Aparencia.cor_texto_claro
                        width: implicitWidth
                        height: implicitHeight
                        x: (22 - width) / 2
                        y: (22 - height) / 2
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: cartao.raiz.remover_cartao(cartao.id_cartao)
                    }
                }
            }
        }
    }
}
