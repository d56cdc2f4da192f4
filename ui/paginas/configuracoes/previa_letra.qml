import QtQuick

// How a synced lyric line looks in the current style: the sample on a dark
// card over a shadow copy shifted down by a size / 18 (at least 1 px).
Item {
    id: previa
    required property var raiz

    width: raiz.largura_conteudo
    height: 112

    Rectangle {
        x: 0
        y: 0
        width: previa.raiz.largura_conteudo
        height: 96
        radius: 14
        color: "#302442"

        Text {
            objectName: "sombra_letra"
            x: 0
            y: Math.max(previa.raiz.tamanho_letra / 18, 1)
            width: previa.raiz.largura_conteudo
            height: 96
            text: previa.raiz.texto_letra
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: Math.max(previa.raiz.tamanho_letra, 1)
            color: Qt.rgba(0x0a / 255, 0x06 / 255, 0x10 / 255,
                           Math.min(Math.max(previa.raiz.brilho_letra, 0), 1))
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "texto_letra"
            x: 0
            y: 0
            width: previa.raiz.largura_conteudo
            height: 96
            text: previa.raiz.texto_letra
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: Math.max(previa.raiz.tamanho_letra, 1)
            color: previa.raiz.cor_letra
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
