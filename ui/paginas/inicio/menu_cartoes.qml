import QtQuick
import Pravex

// The add-card menu: one entry per card kind not on the grid, or a notice
// when every kind is there. It slides in from 8 px above its place and
// takes the keyboard focus, so Escape closes it without a click.
FocusScope {
    id: menu
    property var raiz: null
    property real largura_pagina: 0
    property real altura_pagina: 0
    property real aparecer

    readonly property int n: entradas.count
    readonly property real h: 58 * Math.max(n, 1) + 74

    x: raiz.menu_cartoes_x
    y: raiz.menu_cartoes_y - 8 * (1 - aparecer)
    width: 302
    height: h
    focus: true

    NumberAnimation on aparecer {
        from: 0; to: 1; duration: 130
        easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: function (e) {
        if (e.text === "\u001b" || e.key === Qt.Key_Escape) {
            menu.raiz.fechar_menu_cartoes()
            e.accepted = true
        } else {
            e.accepted = false
        }
    }

    FundoPainel {
        width: 302
        height: menu.h
        largura_janela: menu.largura_pagina + menu.raiz.largura_menu
        altura_janela: menu.altura_pagina + 44
        x_na_janela: menu.raiz.largura_menu + menu.raiz.menu_cartoes_x
        y_na_janela: menu.raiz.menu_cartoes_y + 44
    }

    Rectangle {
        width: 302
        height: menu.h
        radius: 8
        color: "transparent"
        border.color: Aparencia.cor_painel_borda
        border.width: Math.max(1.2 / EscalaJanela.fator, 1)

        // A click on the panel's empty parts ends here, not on the catcher below.
        MouseArea { anchors.fill: parent }

        Text {
            x: 19; y: 17; height: 24
            width: implicitWidth
            text: "Adicionar cartão"
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 17
            color: Aparencia.cor_texto
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Icone {
            id: fechar_menu
            x: 270; y: 18; width: 14; height: 20
            glifo: "\ue711"
            tamanho: 12
            cor: Aparencia.cor_texto_secundario
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: menu.raiz.fechar_menu_cartoes()
            }
        }
        Rectangle {
            x: 15; y: 53; width: 272; height: 1
            color: Aparencia.cor_divisoria
        }
        Loader {
            id: aviso_menu_vazio
            active: menu.n === 0
            y: 53
            sourceComponent: Text {
                width: 302
                height: 58
                text: "Todos os cartões já estão na tela."
                font.family: "Inter"
                font.pixelSize: 13
                color: Aparencia.cor_texto_secundario
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Repeater {
            id: entradas
            model: menu.raiz.opcoes_menu_cartoes
            delegate: EntradaMenuCartoes {
                raiz: menu.raiz
                x: 11
                y: 59 + 58 * index
            }
        }
    }
}
