import QtQuick
import Pravex

// The "▾" after the font button's caption, so the button reads as a
// drop-down. The caption is measured here, never drawn.
Item {
    id: seta
    property string texto: ""
    readonly property real largura_texto: medida.implicitWidth

    width: 10
    height: 18

    Simbolo {
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        text: "▾"
        font.pixelSize: 12
        color: Aparencia.cor_texto
    }
    Item {
        width: 0
        height: 0
        clip: true
        Text {
            id: medida
            text: seta.texto
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
