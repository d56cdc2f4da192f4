import QtQuick

// One alert of the notifications panel, from one row of `notificacoes`
// (roles id_acao, rotulo_acao, quando, tipo_alerta, linhas_titulo,
// linhas_texto, y_topo, y_texto, y_acao, y_fim): kind dot, time, the title
// and message lines the program wrapped, the action label, and the divider
// below every entry but the last. An entry with an action is one click area.
//   raiz   the main window root
//   total  the number of entries (the last one has no divider)
Item {
    id: entrada
    required property var model
    required property int index
    property var raiz
    property int total: 0

    x: 0
    y: model.y_topo
    width: 400
    height: model.y_fim - model.y_topo

    Loader {
        id: entrada_clique
        active: entrada.model.id_acao !== ""
        x: 8
        width: 384
        height: entrada.height - 4
        sourceComponent: MouseArea {
            id: toque
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: entrada.raiz.acao_notificacao(entrada.model.id_acao)
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: toque.containsMouse ? Aparencia.cor_notificacao_hover : "transparent"
            }
        }
    }

    Rectangle {
        objectName: "ponto"
        x: 20
        y: 16
        width: 10
        height: 10
        radius: 5
        color: entrada.model.tipo_alerta === "atualizacao" ? Aparencia.cor_destaque
             : entrada.model.tipo_alerta === "sucesso" ? Aparencia.cor_sucesso
             : entrada.model.tipo_alerta === "alerta" ? "#ffe0a84a"
             : Aparencia.cor_texto_secundario
    }

    Text {
        objectName: "quando"
        text: entrada.model.quando
        x: 382 - width
        y: 13
        height: 17
        font.family: "Inter"
        font.pixelSize: 12
        color: Aparencia.cor_texto_fraco
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Repeater {
        model: entrada.model.linhas_titulo
        delegate: Text {
            required property string texto
            required property int index
            text: texto
            x: 40
            y: 12 + 22 * index
            height: 22
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 15
            color: Aparencia.cor_texto
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Repeater {
        model: entrada.model.linhas_texto
        delegate: Text {
            required property string texto
            required property int index
            text: texto
            x: 40
            y: entrada.model.y_texto - entrada.model.y_topo + 18 * index
            height: 18
            font.family: "Inter"
            font.pixelSize: 13
            color: Aparencia.cor_texto_secundario
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        id: entrada_acao
        active: entrada.model.rotulo_acao !== ""
        x: 40
        y: entrada.model.y_acao - entrada.model.y_topo
        height: 18
        sourceComponent: Text {
            text: entrada.model.rotulo_acao
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 13
            color: Aparencia.cor_destaque
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        id: entrada_divisoria
        active: entrada.index < entrada.total - 1
        x: 18
        y: entrada.model.y_fim - entrada.model.y_topo
        width: 364
        height: 1
        sourceComponent: Rectangle { color: Aparencia.cor_divisoria_notificacao }
    }
}
