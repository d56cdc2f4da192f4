import QtQuick
import Pravex

// The Início page: the header with its two pills, the card grid, the empty
// cells of edit mode, the drag outlines and the add-card menu. Everything
// follows the root's properties; the page keeps no state of its own.
Item {
    id: pagina
    property var raiz: null

    readonly property bool editando: raiz ? raiz.editando_cartoes : false
    readonly property real largura_editar: editando ? 116 : 150

    // A drag in progress when the page goes away ends without a drop.
    Component.onDestruction: {
        if (raiz && raiz.movendo_cartao) raiz.cancelar_arrasto_cartao()
    }

    Text {
        id: titulo_inicio
        x: 32; y: 28; height: 48
        width: implicitWidth
        text: "Início"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 32
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: subtitulo_inicio
        x: 32; y: 76; height: 20
        width: implicitWidth
        text: pagina.editando ? "Arraste para mover · puxe a borda para mudar o tamanho · × tira · + coloca"
                              : "Tudo do seu PRAVEX em um só lugar."
        font.family: "Inter"
        font.pixelSize: 13
        color: pagina.editando ? Aparencia.cor_destaque : Aparencia.cor_texto_secundario
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The two header pills: a glyph at x 12 and the label at x 38 over the
    // pill's own layers.
    component PilulaCabecalho: BotaoPilula {
        id: pilula
        property string glifo: ""
        property string rotulo: ""
        readonly property color cor_frente: destaque ? "#fffffffe" : Aparencia.cor_texto
        height: 30
        Icone {
            x: 12; width: 20
            height: implicitHeight
            y: (30 - height) / 2
            glifo: pilula.glifo
            tamanho: 13
            cor: pilula.cor_frente
        }
        Text {
            x: 38
            width: implicitWidth
            height: implicitHeight
            y: (30 - height) / 2
            text: pilula.rotulo
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 13
            color: pilula.cor_frente
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    PilulaCabecalho {
        id: entrada_modo_view
        x: pagina.width - 174 - pagina.largura_editar
        y: 37; width: 132
        glifo: "\ue7b3"
        rotulo: "Modo View"
        onClicado: pagina.raiz.alterar_ajuste("abrir_view", "")
    }
    PilulaCabecalho {
        id: botao_editar
        x: pagina.width - 32 - pagina.largura_editar
        y: 37; width: pagina.largura_editar
        estilo: pagina.editando ? "destaque" : "normal"
        glifo: pagina.editando ? "\ue73e" : "\ue70f"
        rotulo: pagina.editando ? "Concluir" : "Editar cartões"
        onClicado: pagina.raiz.alternar_edicao()
    }

    Repeater {
        id: grade_cartoes
        model: pagina.raiz ? pagina.raiz.cartoes_inicio : null
        delegate: GradeInicio { raiz: pagina.raiz }
    }

    Repeater {
        id: celulas
        model: pagina.raiz && pagina.editando ? pagina.raiz.celulas_vazias : null
        delegate: CelulaVazia { raiz: pagina.raiz }
    }

    Loader {
        id: contorno_arrastado
        active: pagina.raiz ? pagina.raiz.movendo_cartao : false
        sourceComponent: Rectangle {
            x: pagina.raiz.cartao_movido_x
            y: pagina.raiz.cartao_movido_y
            width: pagina.raiz.cartao_movido_largura
            height: pagina.raiz.cartao_movido_altura
            color: "transparent"
            border.width: 2
            border.color: Aparencia.cor_destaque
        }
    }

    Loader {
        id: fantasma_encaixe
        active: pagina.raiz ? pagina.raiz.movendo_cartao && pagina.raiz.cartao_em_movimento : false
        sourceComponent: Rectangle {
            x: pagina.raiz.fantasma_x
            y: pagina.raiz.fantasma_y
            width: pagina.raiz.fantasma_largura
            height: pagina.raiz.fantasma_altura
            color: "transparent"
            border.width: 3
            border.color: pagina.raiz.fantasma_valido ? Aparencia.cor_sucesso : "#ff6b81"
        }
    }

    // Over the whole window, sidebar and title bar included.
    Loader {
        id: fundo_menu_cartoes
        active: pagina.raiz ? pagina.raiz.menu_cartoes_aberto : false
        x: pagina.raiz ? -pagina.raiz.largura_menu : 0
        y: -44
        sourceComponent: MouseArea {
            width: pagina.width + pagina.raiz.largura_menu
            height: pagina.height + 44
            onClicked: pagina.raiz.fechar_menu_cartoes()
        }
    }

    Loader {
        id: menu_cartoes
        active: pagina.raiz ? pagina.raiz.menu_cartoes_aberto : false
        sourceComponent: MenuCartoes {
            raiz: pagina.raiz
            largura_pagina: pagina.width
            altura_pagina: pagina.height
        }
    }
}
