import QtQuick
import QtQuick.Window
import Pravex

// The main window root. Every value the chrome, the pages and the panels show
// is a property here, and every user action leaves through one of the
// signals below; the program's logic never reaches into a page.
Window {
    id: janela
    title: "PRAVEX"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    color: Aparencia.cor_fundo_janela
    width: 1040
    height: 684
    minimumWidth: Math.ceil(largura_minima * EscalaJanela.zoom)
    minimumHeight: Math.ceil(altura_minima * EscalaJanela.zoom)

    // Properties (defaults at creation; `readonly` ones are the root's own)
    property int pagina: 0
    property int aba_ajustes: 0
    property int subaba_letra: 0
    readonly property real altura_pagina: conteudo.height - 44
    readonly property real largura_conteudo: conteudo.width - largura_menu - 64
    property real largura_menu: 220
    property real posicao_indicador: pagina * 54 + 88
    Behavior on posicao_indicador {
        NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }
    readonly property string titulo_pagina: Regras.titulo_pagina(pagina)
    readonly property real largura_titulo: nome_produto.implicitWidth
    readonly property real x_apos_titulo: largura_menu + 32 + largura_titulo + 8
    property real altura_minima: 400
    property real largura_minima: 640
    property bool maximizada: false
    property real nivel_veu: 0
    readonly property int intervalo_veu: 32
    readonly property bool passo_veu_ativo: nivel_veu > 0
    property string status_controle: "Procurando o controle…"
    property bool controle_conectado: false
    property string versao: "3.0.0"
    property int notificacoes_nao_lidas: 0
    property bool notificacoes_abertas: false
    property var notificacoes: null
    property real altura_notificacoes: 0
    property int tipo_escolha: -1
    property var itens_escolha: null
    property string valor_escolhido: ""
    property real altura_itens_escolha: 0
    property var canais: null
    property bool pode_adicionar_canal: false
    property int canal_arrastado: -1
    property bool arrastando_canal: false
    property int destino_canal: -1
    property real arrasto_canal_x: 0
    property real arrasto_canal_y: 0
    property bool soltando_canal: false
    property string imagem_cartao_arrastado: ""
    property string dispositivo_saida: ""
    property string dispositivo_entrada: ""
    property var cartoes_inicio: null
    property var celulas_vazias: null
    property bool editando_cartoes: false
    property bool movendo_cartao: false
    property bool cartao_em_movimento: false
    property real cartao_movido_x: 0
    property real cartao_movido_y: 0
    property real cartao_movido_largura: 0
    property real cartao_movido_altura: 0
    property real fantasma_x: 0
    property real fantasma_y: 0
    property real fantasma_largura: 0
    property real fantasma_altura: 0
    property bool fantasma_valido: false
    property bool menu_cartoes_aberto: false
    property real menu_cartoes_x: 0
    property real menu_cartoes_y: 0
    property var opcoes_menu_cartoes: null
    property string imagem_botao_redondo: ""
    property string imagem_botao_redondo_destaque: ""
    property bool microfone_presente: false
    property string microfone_nome: ""
    property bool microfone_mudo: false
    property int microfone_percentual: 0
    property bool ouvindo_microfone: false
    property string imagem_volume_microfone: ""
    property string imagem_volume_microfone_grande: ""
    property string imagem_nivel_microfone: ""
    property bool midia_ativa: false
    property string midia_titulo: ""
    property string midia_artista: ""
    property string midia_app: ""
    property string midia_capa: ""
    property string midia_icone_app: ""
    property string imagem_fundo_midia: ""
    property bool midia_tem_capa: false
    property bool midia_tem_icone_app: false
    property bool midia_tocando: false
    property real midia_posicao: 0
    property real midia_duracao: 0
    property string imagem_visual_midia: ""
    property real largura_visual_midia: 0
    property real altura_visual_midia: 0
    property real topo_visual_midia: 0
    property bool equalizador_ligado: false
    property bool equalizador_ok: false
    property string estado_equalizador: ""
    property string rotulo_acao_equalizador: ""
    property bool mostrar_acao_equalizador: false
    property bool mostrar_perfis_equalizador: false
    property string perfil_equalizador: ""
    property var perfis_equalizador: []
    property var bandas_equalizador: null
    property string curva_equalizador: ""
    property var bandas_cartao_equalizador: null
    property string curva_cartao_equalizador: ""
    property var secoes_ajustes: null
    property string nota_ajustes: ""
    // The lines that name the system the program runs on.
    property string subtitulo_equalizador: ""
    property string ajuda_microfone: ""
    property string ajuda_ouvir_microfone: ""
    property color cor_letra: "#ffffff"
    property real brilho_letra: 0.5
    property real tamanho_letra: 30
    property string texto_letra: ""
    property var previa_widget: ({})
    property string imagem_tema: ""

    // Callbacks
    signal navegar(int pagina)
    signal abrir_notificacoes()
    signal limpar_notificacoes()
    signal fechar_notificacoes()
    signal acao_notificacao(string id)
    signal escolher_item(int tipo, string valor)
    signal fechar_escolha()
    signal pressionar_titulo()
    signal arrastar_borda(int codigo)
    signal minimizar()
    signal maximizar()
    signal fechar_janela()
    signal restaurar_tamanho()
    signal trocar_tema()
    signal sair()
    signal tamanho_mudou()
    signal trocar_aba(real aba)
    signal trocar_subaba(real subaba)
    signal alterar_ajuste(string chave, string valor)
    signal restaurar_padrao(string chave)
    signal abrir_canal(int indice)
    signal escolher_app_canal(int indice)
    signal mover_deslizante(int indice, real fracao)
    signal girar_knob(int indice, point deslocamento)
    signal rolar_canal(int indice, real delta)
    signal mutar_canal(int indice)
    signal remover_canal_extra(int indice_extra)
    signal comando_midia(string comando)
    signal comando_midia_canal(int indice, string comando)
    signal buscar_posicao_midia(real posicao)
    signal adicionar_canal_extra()
    signal desenhar_cartao_arrastado()
    signal reordenar_canais(int de, int para)
    signal mover_volume_microfone(real fracao)
    signal girar_knob_microfone(point deslocamento)
    signal rolar_microfone(real delta)
    signal mutar_microfone()
    signal alternar_ouvir_microfone()
    signal alternar_equalizador()
    signal ajustar_banda(string banda, real ganho)
    signal rolar_equalizador(real x, real delta)
    signal escolher_perfil(string nome)
    signal acao_equalizador()
    signal alternar_edicao()
    signal adicionar_cartao(string id)
    signal abrir_menu_cartoes(int linha, int coluna)
    signal fechar_menu_cartoes()
    signal remover_cartao(string id)
    signal iniciar_arrasto_cartao(string id, int modo)
    signal arrastar_cartao(real dx, real dy)
    signal soltar_cartao()
    signal cancelar_arrasto_cartao()
    // The veil timer's tick; handled here, not by the program.
    signal temporizador_veu()

    // Change handlers (not run for the initial values)
    onWidthChanged: tamanho_mudou()
    onHeightChanged: tamanho_mudou()
    onPaginaChanged: nivel_veu = 0.3
    onTemporizador_veu: nivel_veu = Regras.passo_veu(nivel_veu)

    Timer {
        id: temporizador
        interval: janela.intervalo_veu
        repeat: true
        running: janela.passo_veu_ativo
        onTriggered: janela.temporizador_veu()
    }

    readonly property bool estreito: Regras.menu_estreito(largura_menu)

    // Where an item lies in the window's logical coordinates (those of
    // PosicaoPopup and of the panels), whatever the interface zoom.
    function posicao_na_janela(item) {
        return conteudo.mapFromItem(item, 0, 0);
    }

    // Every coordinate below lives in this item, which carries the interface
    // zoom: W x H are the window's logical size at that zoom.
    Item {
        id: conteudo
        objectName: "conteudo"
        transformOrigin: Item.TopLeft
        scale: EscalaJanela.zoom
        width: janela.width / EscalaJanela.zoom
        height: janela.height / EscalaJanela.zoom

        readonly property real s: janela.largura_menu
        readonly property real w: width
        readonly property real h: height

        Rectangle {
            anchors.fill: parent
            color: Aparencia.cor_fundo_janela
        }

        Loader {
            id: arte_fundo
            active: Aparencia.tema_padrao
            anchors.fill: parent
            sourceComponent: Image {
                source: "image://fixas/arte_fundo.png"
                fillMode: Image.PreserveAspectCrop
                Accessible.role: Accessible.Graphic
            }
        }

        AreaClique {
            id: faixa_arrasto
            x: 0; y: 0; width: conteudo.w; height: 140
            onPressionado: janela.pressionar_titulo()
        }

        // Sidebar background and its edge.
        Rectangle {
            x: 0; y: 0; width: conteudo.s; height: conteudo.h
            color: Aparencia.tema_padrao ? "transparent" : Aparencia.cor_fundo_liso
            gradient: Aparencia.tema_padrao ? gradiente_menu : null
            Gradient {
                id: gradiente_menu
                GradientStop { position: 0; color: "#129678ff" }
                GradientStop { position: 1; color: "#0a9678ff" }
            }
        }
        Rectangle {
            x: conteudo.s - 1; y: 0; width: 1; height: conteudo.h
            color: Aparencia.cor_linha_janela
        }

        Loader {
            id: fundo_liso
            active: !Aparencia.tema_padrao
            x: conteudo.s; y: 0; width: conteudo.w - conteudo.s; height: 43
            sourceComponent: Rectangle { color: Aparencia.cor_fundo_liso }
        }

        Image {
            id: logo
            x: janela.estreito ? 18 : 24
            y: janela.estreito ? 26 : 24
            width: janela.estreito ? 36 : 40
            height: width
            source: "image://fixas/logo.png"
            sourceSize.width: 128
            sourceSize.height: 128
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            Accessible.role: Accessible.Graphic
            Accessible.name: "PRAVEX"
        }

        Loader {
            id: marca
            active: !janela.estreito
            x: 72; y: 24; height: 40
            sourceComponent: Text {
                text: "P R A V E X"
                font.family: "Inter"
                font.weight: Font.DemiBold
                font.pixelSize: 17
                color: Aparencia.cor_texto
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: "P R A V E X"
            }
        }

        Rectangle {
            x: janela.estreito ? 14 : 20; y: 84
            width: janela.estreito ? 44 : 180; height: 1
            color: Aparencia.cor_divisoria_menu
        }

        Image {
            id: indicador
            x: janela.estreito ? -4 : 0
            y: janela.posicao_indicador
            width: janela.estreito ? 80 : 220
            height: 78
            source: janela.imagem_tema
            Accessible.role: Accessible.Graphic
        }

        ListModel {
            id: modelo_navegacao
            ListElement { glifo: "\ue80f"; rotulo: "Início" }
            ListElement { glifo: "\ue71d"; rotulo: "Aplicativos" }
            ListElement { glifo: "\ue720"; rotulo: "Microfone" }
            ListElement { glifo: "\ue8d6"; rotulo: "Equalizador" }
            ListElement { glifo: "\ue713"; rotulo: "Configurações" }
        }

        Repeater {
            id: itens_menu
            model: modelo_navegacao
            delegate: Item {
                id: item_menu
                required property int index
                required property string glifo
                required property string rotulo
                readonly property bool selecionado: janela.pagina === index
                readonly property bool sobre: toque_item.containsMouse
                readonly property color cor: selecionado ? Aparencia.cor_destaque
                                           : sobre ? Aparencia.cor_texto : Aparencia.cor_texto_menu
                x: janela.estreito ? 12 : 16
                y: 104 + 54 * index
                width: janela.estreito ? 48 : 188
                height: 46

                Loader {
                    id: item_menu_destaque
                    active: item_menu.sobre && !item_menu.selecionado
                    width: item_menu.width; height: 46
                    sourceComponent: Rectangle { radius: 10; color: Aparencia.cor_menu_destaque }
                }
                Icone {
                    glifo: item_menu.glifo
                    tamanho: janela.estreito ? 19 : 17
                    cor: item_menu.cor
                    x: janela.estreito ? 12 : 18
                    width: implicitWidth
                    height: implicitHeight
                    y: (46 - height) / 2
                }
                Loader {
                    id: item_menu_rotulo
                    active: !janela.estreito
                    x: 52; height: 46
                    sourceComponent: Text {
                        text: item_menu.rotulo
                        font.family: "Inter"
                        font.weight: Font.DemiBold
                        font.pixelSize: 15
                        color: item_menu.cor
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                MouseArea {
                    id: toque_item
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: janela.navegar(item_menu.index)
                }
            }
        }

        Rectangle {
            x: janela.estreito ? 14 : 20; y: conteudo.h - 100
            width: janela.estreito ? 44 : 180; height: 1
            color: Aparencia.cor_divisoria_menu
        }

        Etiqueta {
            id: ponto_status
            x: janela.estreito ? 32 : 24; y: conteudo.h - 82
            width: 8; height: 8
            variante: janela.controle_conectado ? 1 : 3
        }

        Loader {
            id: linha_status
            active: !janela.estreito
            x: 42; y: conteudo.h - 86; width: 170
            sourceComponent: Text {
                text: janela.status_controle
                font.family: "Inter"
                font.pixelSize: 12
                color: Aparencia.cor_texto_secundario
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Text {
            id: botao_sair
            text: "Sair"
            font.family: "Inter"
            font.pixelSize: janela.estreito ? 12 : 13
            x: janela.estreito ? 36 - implicitWidth / 2 : 24
            y: conteudo.h - 59
            color: toque_sair.containsMouse ? Aparencia.cor_texto : Aparencia.cor_texto_secundario
            Accessible.role: Accessible.StaticText
            Accessible.name: "Sair"
            MouseArea {
                id: toque_sair
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: janela.sair()
            }
        }

        Loader {
            id: linha_versao
            active: !janela.estreito
            x: 196 - width; y: conteudo.h - 59
            sourceComponent: Text {
                text: "v" + janela.versao + " · Kestrin"
                font.family: "Inter"
                font.pixelSize: 11
                color: Aparencia.cor_texto_fraco
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        // Title bar
        Rectangle {
            x: conteudo.s; y: 43; width: conteudo.w - conteudo.s; height: 1
            color: Aparencia.cor_linha_janela
        }
        AreaClique {
            id: area_titulo
            x: conteudo.s; y: 0; width: conteudo.w - conteudo.s - 270; height: 43
            onPressionado: janela.pressionar_titulo()
        }
        Text {
            id: nome_produto
            text: "PRAVEX"
            x: conteudo.s + 32; y: 0; width: implicitWidth; height: 43
            font.family: "Inter"
            font.pixelSize: 13
            color: Aparencia.cor_texto_secundario
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: "PRAVEX"
        }
        Text {
            text: "/"
            x: janela.x_apos_titulo; y: 0; height: 43
            font.family: "Inter"
            font.pixelSize: 13
            color: Aparencia.cor_texto_fraco
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: "/"
        }
        Text {
            id: titulo
            text: janela.titulo_pagina
            x: janela.x_apos_titulo + 14; y: 0; height: 43
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 13
            color: Aparencia.cor_texto
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        BotaoIcone {
            id: botao_sino
            x: conteudo.w - 261; y: 5; width: 36; height: 34
            glifo: "\uea8f"
            onClicado: janela.abrir_notificacoes()
        }

        Loader {
            id: selo_notificacoes
            active: janela.notificacoes_nao_lidas > 0
            x: conteudo.w - 238; y: 11; width: 12; height: 12
            sourceComponent: Rectangle {
                radius: 6
                color: "#ff6b81"
                border.width: 1.5
                border.color: Aparencia.cor_fundo_liso
                Text {
                    anchors.centerIn: parent
                    text: Regras.texto_selo(janela.notificacoes_nao_lidas)
                    font.family: "Inter"
                    font.weight: Font.DemiBold
                    font.pixelSize: 8
                    color: Aparencia.cor_texto_claro
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: janela.abrir_notificacoes()
                }
            }
        }

        Image {
            x: conteudo.w - 225; y: 5; width: 34; height: 34
            source: Aparencia.imagem_brilho_tema
        }
        BotaoIcone {
            id: botao_tema
            x: conteudo.w - 225; y: 5; width: 36; height: 34
            glifo: "\ue706"
            cor_glifo: Aparencia.cor_icone_tema
            onClicado: janela.trocar_tema()
        }
        BotaoIcone {
            id: botao_restaurar
            x: conteudo.w - 189; y: 5; width: 36; height: 34
            glifo: "\ue73f"
            tamanho_glifo: 16
            onClicado: janela.restaurar_tamanho()
        }
        Rectangle {
            x: conteudo.w - 147; y: 11; width: 1; height: 20
            color: Aparencia.cor_separador_titulo
        }
        BotaoIcone {
            id: botao_minimizar
            x: conteudo.w - 138; y: 0; width: 46; height: 43
            glifo: "\ue921"
            tamanho_glifo: 10
            cor_fundo_sobre: Aparencia.cor_hover
            onClicado: janela.minimizar()
        }
        BotaoIcone {
            id: botao_maximizar
            x: conteudo.w - 92; y: 0; width: 46; height: 43
            glifo: janela.maximizada ? "\ue923" : "\ue922"
            tamanho_glifo: 10
            cor_fundo_sobre: Aparencia.cor_hover
            onClicado: janela.maximizar()
        }
        BotaoIcone {
            id: botao_fechar
            x: conteudo.w - 46; y: 0; width: 46; height: 43
            glifo: "\ue8bb"
            tamanho_glifo: 10
            cor_fundo_sobre: "#e8455b"
            cor_glifo_sobre: "#ffffff"
            onClicado: janela.fechar_janela()
        }

        // The page host: one page at a time, each a condition on `pagina`.
        // Each page is loaded by its file, not named as a type here, so that
        // the types of the pages not shown are loaded only when one is first
        // opened: loading all of them took a fifth of the start-up before the
        // first frame. A Loader that is not active keeps the file and the
        // initial properties until it is.
        Item {
            id: anfitriao_paginas
            x: conteudo.s; y: 44; width: conteudo.w - conteudo.s; height: janela.altura_pagina
            Loader {
                id: pagina_inicio
                active: janela.pagina === Regras.pagina("inicio")
                anchors.fill: parent
                Component.onCompleted: setSource("qrc:/qt/qml/Pravex/paginas/inicio/pagina_inicio.qml", { raiz: janela })
            }
            Loader {
                id: pagina_aplicativos
                active: janela.pagina === Regras.pagina("apps")
                Component.onCompleted: setSource("qrc:/qt/qml/Pravex/paginas/aplicativos/pagina_aplicativos.qml", { raiz: janela })
            }
            Loader {
                id: pagina_microfone
                active: janela.pagina === Regras.pagina("mic")
                width: anfitriao_paginas.width
                Component.onCompleted: setSource("qrc:/qt/qml/Pravex/paginas/microfone/pagina_microfone.qml", { raiz: janela })
            }
            Loader {
                id: pagina_equalizador
                active: janela.pagina === Regras.pagina("eq")
                Component.onCompleted: setSource("qrc:/qt/qml/Pravex/paginas/equalizador/pagina_equalizador.qml", { raiz: janela })
            }
            Loader {
                id: pagina_configuracoes
                active: janela.pagina === Regras.pagina("ajustes")
                Component.onCompleted: setSource("qrc:/qt/qml/Pravex/paginas/configuracoes/pagina_configuracoes.qml", { raiz: janela })
            }
        }

        Loader {
            id: veu
            active: janela.nivel_veu > 0
            x: conteudo.s; y: 44; width: conteudo.w - conteudo.s; height: conteudo.h - 44
            sourceComponent: Rectangle {
                color: Aparencia.cor_fundo_janela
                opacity: janela.nivel_veu
            }
        }

        Loader {
            id: painel_escolha
            active: janela.tipo_escolha >= 0
            // By its file, as the pages are: its types load when it first opens.
            Component.onCompleted: setSource("qrc:/qt/qml/Pravex/paineis/painel_escolha.qml", {
                raiz: janela,
                largura_janela: Qt.binding(function () { return conteudo.w }),
                altura_janela: Qt.binding(function () { return conteudo.h })
            })
        }

        Loader {
            id: bordas_redimensionar
            // Off while the add-card menu is open: a press at the edge is
            // then a click outside the menu, which its catcher takes.
            active: !janela.maximizada && !janela.menu_cartoes_aberto
            anchors.fill: parent
            sourceComponent: Item {
                Repeater {
                    model: Regras.bordas(conteudo.w, conteudo.h)
                    delegate: MouseArea {
                        required property var modelData
                        x: modelData.x; y: modelData.y
                        width: modelData.largura; height: modelData.altura
                        cursorShape: modelData.cursor
                        acceptedButtons: Qt.LeftButton
                        onPressed: janela.arrastar_borda(modelData.codigo)
                    }
                }
            }
        }

        Loader {
            id: fundo_notificacoes
            active: janela.notificacoes_abertas
            x: 0; y: 44; width: conteudo.w; height: conteudo.h - 44
            sourceComponent: MouseArea {
                onClicked: janela.fechar_notificacoes()
                onWheel: function (roda) { roda.accepted = true }
            }
        }

        Loader {
            id: painel_notificacoes
            active: janela.notificacoes_abertas
            // By its file, as the pages are: its types load when it first opens.
            Component.onCompleted: setSource("qrc:/qt/qml/Pravex/paineis/painel_notificacoes.qml", {
                raiz: janela,
                largura_janela: Qt.binding(function () { return conteudo.w }),
                altura_janela: Qt.binding(function () { return conteudo.h })
            })
        }
    }
}
