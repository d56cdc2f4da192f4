import QtQuick

// The desktop widget as its render engine draws it with the current
// settings, with the lyric and title lines laid over it in their styles.
// Everything comes from the window's preview record, rewritten every frame.
Rectangle {
    id: cartao
    required property var raiz
    readonly property var p: raiz.previa_widget || ({})
    readonly property real tamanho_letra: p.letra_tamanho || 0

    width: raiz.largura_conteudo
    height: 210
    radius: 14
    gradient: Gradient {
        GradientStop { position: 0; color: "#2b3a67" }
        GradientStop { position: 1; color: "#a85c7a" }
    }
    // Qt Quick's software renderer clips to rectangles only: a picture that
    // reaches past the card is cut at the card's box.
    clip: true

    // Presses on the card end here, not on the rows it covers; the page's
    // drag (the Flickable takes it over) and wheel still scroll over it.
    MouseArea {
        objectName: "toque_previa"
        anchors.fill: parent
    }

    Image {
        objectName: "imagem_widget"
        x: cartao.p.imagem_x || 0
        y: cartao.p.imagem_y || 0
        width: cartao.p.imagem_largura || 0
        height: cartao.p.imagem_altura || 0
        source: cartao.p.imagem || ""
        Accessible.role: Accessible.Graphic
    }
    Loader {
        id: linha_letra
        objectName: "linha_letra"
        active: cartao.p.tem_letra === true
        x: (cartao.p.letra_x || 0) + cartao.tamanho_letra / 2
        y: cartao.p.letra_y || 0
        sourceComponent: Text {
            width: (cartao.p.letra_largura || 0) - cartao.tamanho_letra
            height: cartao.p.letra_altura || 0
            text: cartao.p.letra || ""
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: Math.max(cartao.tamanho_letra, 1)
            color: cartao.p.letra_cor || "#ffffff"
            horizontalAlignment: cartao.p.letra_alinhamento === 1 ? Text.AlignHCenter
                               : cartao.p.letra_alinhamento === 2 ? Text.AlignRight : Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Loader {
        id: linha_titulo
        objectName: "linha_titulo"
        active: cartao.p.tem_titulo === true
        x: cartao.p.titulo_x || 0
        y: cartao.p.titulo_y || 0
        sourceComponent: Text {
            width: cartao.p.titulo_largura || 0
            height: cartao.p.titulo_altura || 0
            text: cartao.p.titulo || ""
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: Math.max(0.55 * (cartao.p.titulo_altura || 0), 9)
            color: "#ffffff"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
