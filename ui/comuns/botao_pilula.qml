import QtQuick
import Pravex

// Pill-shaped push button. The user places and sizes it (width W, height H;
// the corner radius is H / 2) and sets:
//   texto         the label ("" draws none; the button stays clickable)
//   estilo        "destaque" (accent gradient), "mudo" or anything else (normal)
//   tamanho_texto the label's size (13)
//   margem_halo   how far the hover halo reaches past the button (13)
//   signal clicado()  a click: press and release inside
// Children declared inside a BotaoPilula are drawn over the label and under
// the halo (BotaoMudo puts its glyph and label there).
Item {
    id: botao
    property string texto: ""
    property string estilo: "normal"
    property real tamanho_texto: 13
    property real margem_halo: 13
    signal clicado()
    default property alias conteudo: camada_conteudo.data

    readonly property bool destaque: estilo === "destaque"
    readonly property bool mudo: estilo === "mudo"
    readonly property bool sobre: toque.containsMouse
    readonly property bool pressionado: toque.pressed
    readonly property real raio: height / 2
    readonly property color cor_base: mudo ? Aparencia.cor_botao_mudo_fundo
                                    : sobre && !destaque ? Aparencia.cor_botao_destaque_fundo
                                    : Aparencia.cor_botao_fundo
    readonly property color cor_contorno: mudo ? Aparencia.cor_botao_mudo_borda
                                        : sobre ? Aparencia.cor_botao_destaque_borda
                                        : Aparencia.cor_botao_borda
    // The outline's tint as it animates; the picture follows it.
    property color tinta_contorno: cor_contorno
    Behavior on tinta_contorno { ColorAnimation { duration: 180; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }

    Rectangle {
        id: botao_base
        objectName: "base"
        width: botao.width
        height: botao.height
        radius: botao.raio
        color: botao.cor_base
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
    }

    Loader {
        id: botao_contorno
        active: !botao.destaque
        sourceComponent: Image {
            width: botao.width
            height: botao.height
            source: {
                ChamadasGlobais.geracao;
                const s = EscalaJanela.fator;
                return ChamadasGlobais.contorno_tingido(Math.round(botao.width * s), Math.round(botao.height * s),
                                                        Math.round(botao.raio * s), botao.tinta_contorno);
            }
            Accessible.role: Accessible.Graphic
        }
    }

    Loader {
        id: botao_acento
        active: botao.destaque
        sourceComponent: Rectangle {
            width: botao.width
            height: botao.height
            radius: botao.raio
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#ff3d7bff" }
                GradientStop { position: 1; color: "#ff8c52ff" }
            }
        }
    }

    // Label box: 12 px kept free on each side, the label centred.
    Loader {
        id: botao_rotulo
        active: botao.texto !== ""
        x: 12
        width: Math.max(0, botao.width - 24)
        height: botao.height
        sourceComponent: Item {
            Text {
                text: botao.texto
                width: Math.min(implicitWidth, parent.width)
                height: botao.height
                x: (parent.width - width) / 2
                font.family: "Inter"
                font.weight: Font.DemiBold
                font.pixelSize: botao.tamanho_texto
                color: botao.destaque ? "#fffffffe" : Aparencia.cor_texto
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: botao.texto
            }
        }
    }

    Item {
        id: camada_conteudo
        width: botao.width
        height: botao.height
    }

    Loader {
        id: botao_halo
        active: botao.sobre && !botao.mudo
        x: -botao.margem_halo
        y: -botao.margem_halo
        sourceComponent: ImagemSurgindo {
            width: botao.width + 2 * botao.margem_halo
            height: botao.height + 2 * botao.margem_halo
            source: {
                ChamadasGlobais.geracao;
                return ChamadasGlobais.cartao_arredondado(Math.round(botao.width), botao.height, botao.raio,
                                                         botao.margem_halo, Aparencia.tema_claro);
            }
        }
    }

    RealcePressionado {
        id: botao_sombra
        objectName: "sombra"
        width: botao.width
        height: botao.height
        radius: botao.raio
        border.color: "#30000000"
        pressionado: botao.pressionado
    }

    MouseArea {
        id: toque
        width: botao.width
        height: botao.height
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: botao.clicado()
    }
}
