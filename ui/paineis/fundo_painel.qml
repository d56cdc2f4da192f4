import QtQuick

// Background of a floating panel: the plain panel colour and, in the product
// theme, the window's background art seen through a faint tint, laid out at
// window size and shifted so it lines up with the art around the panel.
Rectangle {
    id: fundo
    property real largura_janela: 0
    property real altura_janela: 0
    property real x_na_janela: 0
    property real y_na_janela: 0

    color: Aparencia.cor_painel_fundo

    Item {
        width: fundo.width
        height: fundo.height
        clip: true

        Loader {
            id: fundo_painel_arte
            active: Aparencia.tema_padrao
            x: -fundo.x_na_janela
            y: -fundo.y_na_janela
            width: fundo.largura_janela
            height: fundo.altura_janela
            sourceComponent: Image {
                source: "image://fixas/arte_fundo.png"
                fillMode: Image.PreserveAspectCrop
                Accessible.role: Accessible.Graphic
            }
        }

        Loader {
            id: fundo_painel_liso
            active: Aparencia.tema_padrao
            width: fundo.width
            height: fundo.height
            sourceComponent: Rectangle { color: "#17beb4ff" }
        }
    }
}
