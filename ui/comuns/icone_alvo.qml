import QtQuick
import Pravex

// A channel's target: the application's icon when the row has one, else a
// gradient tile with the row's glyph.
Item {
    id: alvo
    property var linha: ({})
    property real tamanho: 24
    readonly property bool tem_icone: linha && linha.tem_icone ? true : false

    width: tamanho
    height: tamanho

    Loader {
        id: icone_alvo_imagem
        active: alvo.tem_icone
        sourceComponent: Image {
            width: alvo.tamanho
            height: alvo.tamanho
            source: alvo.linha && alvo.linha.icone ? alvo.linha.icone : ""
            Accessible.role: Accessible.Graphic
        }
    }

    Loader {
        id: icone_alvo_letra
        active: !alvo.tem_icone
        sourceComponent: Canvas {
            width: alvo.tamanho
            height: alvo.tamanho
            // Gradient at 135°: from the top-left corner to the bottom-right one.
            onPaint: {
                var g = getContext("2d");
                var s = alvo.tamanho, r = 0.28 * s;
                g.reset();
                var gr = g.createLinearGradient(0, 0, s, s);
                gr.addColorStop(0, "#3d7bff");
                gr.addColorStop(1, "#8c52ff");
                g.fillStyle = gr;
                g.beginPath();
                g.roundedRect(0, 0, s, s, r, r);
                g.fill();
            }
            onWidthChanged: requestPaint()
            Icone {
                glifo: alvo.linha && alvo.linha.glifo ? alvo.linha.glifo : ""
                tamanho: 0.55 * alvo.tamanho
                cor: "#ffffff"
                width: implicitWidth
                height: implicitHeight
                x: (alvo.tamanho - width) / 2
                y: (alvo.tamanho - height) / 2
            }
        }
    }
}
