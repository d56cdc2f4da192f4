import QtQuick

// One row of the choice list, from one row of `itens_escolha` (its roles
// valor, rotulo, icone, y, cabecalho, tem_icone). A header is a small accent
// title and takes no clicks; an entry shows its icon and label, marked when
// its value is `valor_escolhido`, and a click reports `escolher_item`.
//   raiz    the main window root
//   lista   the PainelEscolha (its width and whether its thumb shows)
Item {
    id: entrada
    required property var model
    property var raiz
    property var lista

    readonly property bool cabecalho: model.cabecalho
    readonly property bool tem_icone: model.tem_icone
    readonly property bool selecionado: !cabecalho && model.valor === raiz.valor_escolhido
    readonly property real largura_entrada: lista.largura_painel - 2 - (lista.alca_visivel ? 12 : 0)

    x: 0
    y: model.y
    width: largura_entrada
    height: cabecalho ? 26 : 28

    Loader {
        id: entrada_cabecalho
        active: entrada.cabecalho
        x: 10
        y: 2
        height: 26
        sourceComponent: Text {
            text: entrada.model.rotulo
            font.family: "Inter"
            font.pixelSize: 13
            color: Aparencia.cor_destaque
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        id: entrada_realce
        active: !entrada.cabecalho
        x: 4
        y: 1
        width: entrada.largura_entrada - 8
        height: 26
        sourceComponent: Rectangle {
            radius: Aparencia.tema_padrao ? 8 : 0
            color: entrada.selecionado ? Aparencia.cor_escolha_selecionada
                 : toque.containsMouse ? Aparencia.cor_escolha_hover
                 : "transparent"
        }
    }

    Loader {
        id: entrada_icone
        active: entrada.tem_icone
        x: 14
        y: 5
        width: 18
        height: 18
        sourceComponent: Image {
            source: entrada.model.icone
            Accessible.role: Accessible.Graphic
        }
    }

    // Cut at its right edge without an ellipsis.
    Loader {
        id: entrada_rotulo
        active: !entrada.cabecalho
        x: entrada.tem_icone ? 42 : 16
        width: Math.max(0, entrada.lista.largura_painel - 2 - x)
        height: 28
        clip: true
        sourceComponent: Text {
            text: entrada.model.rotulo
            font.family: "Inter"
            font.pixelSize: 15
            color: entrada.selecionado ? Aparencia.cor_texto_escolhido : Aparencia.cor_texto
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    MouseArea {
        id: toque
        anchors.fill: parent
        enabled: !entrada.cabecalho
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entrada.raiz.escolher_item(entrada.raiz.tipo_escolha, entrada.model.valor)
    }
}
