import QtQuick
import Pravex
import Pravex.Desenho

// One swatch: the ring when selected, the disc (a hue wheel for "capa"),
// the hover glow and the touch area.
Rectangle {
    id: amostra
    required property int index
    required property string nome
    required property color cor
    required property color cor_fim
    required property bool capa
    property bool selecionada: false
    property bool gradiente: false
    signal escolhida()

    width: 28
    height: 28
    radius: 14
    color: "transparent"
    border.width: selecionada ? 2 : 0
    border.color: Aparencia.tema_claro ? "#8c6bff" : "#ffffff"

    Rectangle {
        id: disco
        x: 4
        y: 4
        width: 20
        height: 20
        radius: 10
        color: amostra.cor
        gradient: amostra.gradiente && !amostra.capa ? gradiente_disco : null
        border.width: amostra.nome === "#ffffff" ? 1 : 0
        border.color: "#9a96b0"

        Gradient {
            id: gradiente_disco
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: amostra.cor }
            GradientStop { position: 1; color: amostra.cor_fim }
        }
        Loader {
            id: roda
            active: amostra.capa
            anchors.fill: parent
            sourceComponent: RodaMatiz {}
        }
    }
    Loader {
        id: halo
        active: toque.containsMouse
        x: -4
        y: -4
        sourceComponent: ImagemSurgindo {
            width: 36
            height: 36
            source: {
                ChamadasGlobais.geracao;
                return ChamadasGlobais.cartao_arredondado(22, 22, 11, 7, Aparencia.tema_claro);
            }
        }
    }
    MouseArea {
        id: toque
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: amostra.escolhida()
    }
}
