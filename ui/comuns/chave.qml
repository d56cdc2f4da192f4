import QtQuick

// Toggle switch, 40 x 22. A click reports `alternar`; `ligado` only follows
// the state it is bound to, so the switch never flips itself.
Rectangle {
    id: chave
    property bool ligado: false
    property bool brilho: false
    property bool sob_ponteiro: false
    signal alternar()

    readonly property real espessura: ligado ? 0 : Math.max(1, 1.2 / EscalaJanela.fator)

    width: 40
    height: 22
    radius: 11
    color: ligado ? "transparent" : Aparencia.cor_chave_fundo
    border.color: Aparencia.cor_chave_borda
    border.width: espessura

    Rectangle {
        id: camada_ligada
        width: 40
        height: 22
        radius: 11
        opacity: chave.ligado ? 1 : 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#3d7bff" }
            GradientStop { position: 1; color: "#8c52ff" }
        }
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }

    Rectangle {
        id: bolinha
        x: chave.ligado ? 21 : 4
        y: 3.5
        width: 15
        height: 15
        radius: 8
        color: chave.ligado ? "#ffffff" : Aparencia.cor_chave_bolinha
        border.width: chave.espessura
        border.color: Aparencia.cor_chave_borda_bolinha
        Behavior on x { NumberAnimation { duration: 160; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
        Behavior on color { ColorAnimation { duration: 160 } }
    }

    Loader {
        id: chave_parte
        active: chave.brilho && (toque.containsMouse || chave.sob_ponteiro)
        x: -8
        y: -8
        sourceComponent: Image {
            width: 56
            height: 38
            source: {
                ChamadasGlobais.geracao;
                return ChamadasGlobais.cartao_arredondado(40, 22, 11, 8, Aparencia.tema_claro);
            }
            Accessible.role: Accessible.Graphic
            NumberAnimation on opacity { from: 0; to: 1; duration: 160 }
        }
    }

    MouseArea {
        id: toque
        width: 40
        height: 22
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chave.alternar()
    }
}
