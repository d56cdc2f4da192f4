import QtQuick

// The settings page's slim scroll bar: it shows and drives the page's scroll
// offset (thumb drag, a page per click on the track, the wheel). Every
// change leaves through `rolar` with the new offset (0 or negative).
Item {
    id: barra
    required property var raiz
    property real largura_pagina: 0
    property real altura_rolavel: 0
    property real deslocamento_rolagem: 0
    // The pointer's offset inside the thumb at the last press on it; -1
    // after a press elsewhere, which makes a following drag do nothing.
    property real ancora_arraste: -1
    signal rolar(real deslocamento)

    readonly property real trilho: raiz.altura_pagina - 20
    readonly property bool ativa: toque.containsMouse || toque.pressed
    readonly property real faixa_rolagem: altura_rolavel - raiz.altura_pagina
    readonly property real altura_alca: Math.max(trilho * raiz.altura_pagina / altura_rolavel, 30)
    readonly property real y_alca: Math.min(Math.max(-deslocamento_rolagem / faixa_rolagem, 0), 1) * (trilho - altura_alca)

    function ir_para(distancia) {
        rolar(-Math.min(Math.max(distancia, 0), faixa_rolagem));
    }

    Item {
        id: faixa
        x: barra.largura_pagina - 20
        y: 10
        width: 12
        height: barra.trilho

        Rectangle {
            id: alca
            objectName: "alca"
            x: barra.ativa ? 2.5 : 3.5
            y: barra.y_alca
            width: barra.ativa ? 7 : 5
            height: barra.altura_alca
            radius: barra.ativa ? 3.5 : 2.5
            color: barra.ativa ? "#8c6bff" : Aparencia.cor_inativo
        }
        MouseArea {
            id: toque
            objectName: "toque_barra"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            preventStealing: true
            onPressed: (m) => {
                if (m.y >= barra.y_alca && m.y <= barra.y_alca + barra.altura_alca) {
                    barra.ancora_arraste = m.y - barra.y_alca;
                    return;
                }
                barra.ancora_arraste = -1;
                const d = -barra.deslocamento_rolagem;
                barra.ir_para(m.y > barra.y_alca ? d + barra.raiz.altura_pagina : d - barra.raiz.altura_pagina);
            }
            onPositionChanged: (m) => {
                if (!pressed || barra.ancora_arraste < 0) return;
                const r = (m.y - barra.ancora_arraste) / Math.max(barra.trilho - barra.altura_alca, 1);
                barra.rolar(-Math.min(Math.max(r, 0), 1) * barra.faixa_rolagem);
            }
            onWheel: (w) => {
                barra.ir_para(-barra.deslocamento_rolagem - w.angleDelta.y);
                w.accepted = true;
            }
        }
    }
}
