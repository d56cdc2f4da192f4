import QtQuick
import Pravex

// A default-device field: icon, the device's name and a chevron, like a
// drop-down box. A click only reports; the window opens the list.
Rectangle {
    id: campo
    property var linha: null
    signal clicado()

    width: 420
    height: 46
    radius: 9
    color: Aparencia.cor_caixa_fundo
    border.width: Math.max(1.2 / EscalaJanela.fator, 1)
    border.color: toque.containsMouse ? "#7c5cff" : Aparencia.cor_caixa_borda

    Loader {
        id: halo
        active: toque.containsMouse
        x: -13
        y: -13
        sourceComponent: ImagemSurgindo {
            width: 446
            height: 72
            source: {
                ChamadasGlobais.geracao;
                return ChamadasGlobais.cartao_arredondado(420, 46, 9, 13, Aparencia.tema_claro);
            }
        }
    }
    Icone {
        x: 17
        width: 22
        height: implicitHeight
        y: (46 - height) / 2
        glifo: campo.linha.icone
        tamanho: 15
        cor: Aparencia.cor_destaque
    }
    Text {
        x: 46
        width: 334
        y: (46 - height) / 2
        text: campo.linha.valor
        font.pixelSize: 15
        color: Aparencia.cor_texto
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Icone {
        x: 390
        width: 14
        height: implicitHeight
        y: (46 - height) / 2
        glifo: "\ue70d"
        tamanho: 12
        cor: Aparencia.cor_texto_secundario
    }
    MouseArea {
        id: toque
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: campo.clicado()
    }
}
