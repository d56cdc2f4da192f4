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
    readonly property real distancia: -deslocamento_rolagem
    readonly property real altura_alca: Regras.altura_alca_ajustes(trilho, raiz.altura_pagina, altura_rolavel)
    readonly property real y_alca: Regras.y_alca_ajustes(distancia, faixa_rolagem, trilho, altura_alca)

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
            cursorShape: Qt.PointingHandCursor
            preventStealing: true
            onPressed: (m) => {
                const r = Regras.pressionar_barra_ajustes(m.y, barra.distancia, barra.faixa_rolagem, barra.trilho,
                                                          barra.raiz.altura_pagina, barra.altura_alca);
                barra.ancora_arraste = r.ancora;
                if (r.ancora < 0) barra.rolar(-r.distancia);
            }
            onPositionChanged: (m) => {
                if (!pressed || barra.ancora_arraste < 0) return;
                barra.rolar(-Regras.arrastar_barra_ajustes(m.y, barra.ancora_arraste, barra.faixa_rolagem,
                                                           barra.trilho, barra.altura_alca));
            }
            onWheel: (w) => {
                barra.rolar(-Regras.rolar_barra_ajustes(barra.distancia, w.angleDelta.y, barra.faixa_rolagem));
                w.accepted = true;
            }
        }
    }
}
