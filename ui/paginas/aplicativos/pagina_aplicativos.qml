import QtQuick
import Pravex

// The Aplicativos page: every channel as a card in one horizontal strip,
// the card that adds an extra channel, and reordering by dragging a card by
// its surface. The drag state lives in the window's properties so the
// binding can end it; whatever ends a drag (a drop, a cancelled press,
// leaving the page) leaves that state idle.
Item {
    id: pagina
    property var raiz: null
    property real deslocamento_faixa: 0

    readonly property int linhas: cartoes.count
    readonly property real largura_conteudo: raiz ? raiz.largura_conteudo : 0
    readonly property real largura_faixa: Regras.largura_faixa(linhas, raiz ? raiz.pode_adicionar_canal : false)
    readonly property real limite: Regras.limite_rolagem(largura_faixa, largura_conteudo)
    // The strip's window position (the page stands at the sidebar's edge, 44 down).
    readonly property real origem_x: (raiz ? raiz.largura_menu : 0) + area_cartoes.x
    readonly property real origem_y: 44 + area_cartoes.y

    // W - L: the window's width past the sidebar.
    width: raiz ? raiz.largura_conteudo + 64 : 0
    height: 640

    onLimiteChanged: deslocamento_faixa = Regras.rolar_faixa(deslocamento_faixa, 0, limite)

    function pressionar(i) {
        if (raiz.canal_arrastado !== -1) return;
        raiz.canal_arrastado = i;
        raiz.destino_canal = -1;
        raiz.arrasto_canal_x = 0;
        raiz.arrasto_canal_y = 0;
    }

    function arrastar(i, dx, dy, x) {
        if (raiz.canal_arrastado !== i || raiz.soltando_canal) return;
        if (!raiz.arrastando_canal) {
            if (!Regras.comecou_arrasto(dx, dy)) return;
            raiz.desenhar_cartao_arrastado();
            raiz.arrastando_canal = true;
        }
        raiz.arrasto_canal_x = dx;
        raiz.arrasto_canal_y = dy;
        deslocamento_faixa = Regras.rolar_nas_bordas(deslocamento_faixa, x, raiz.largura_menu,
                                                     raiz.largura_menu + pagina.width, limite);
        raiz.destino_canal = Regras.destino_arrasto(x, origem_x, deslocamento_faixa, linhas);
    }

    function soltar(i, indice) {
        if (raiz.canal_arrastado !== i || raiz.soltando_canal) return;
        if (raiz.arrastando_canal) {
            var destino = Regras.destino_ao_soltar(i, raiz.destino_canal, linhas);
            raiz.destino_canal = destino;
            raiz.soltando_canal = true;
            raiz.arrasto_canal_x = destino < 0 ? 0 : (destino - i) * 192;
            raiz.arrasto_canal_y = 0;
            raiz.reordenar_canais(i, destino);
        } else {
            raiz.canal_arrastado = -1;
            PosicaoPopup.x = origem_x + deslocamento_faixa + i * 192 + 28;
            PosicaoPopup.y = origem_y + 285;
            PosicaoPopup.largura = 158;
            PosicaoPopup.altura = 42;
            raiz.escolher_app_canal(indice);
        }
    }

    // A press that ends without a release (the grab lost, the window
    // deactivated, the card gone): back to idle, nothing moves. A drop
    // already settling is the binding's to finish.
    function cancelar(i) {
        if (!raiz || raiz.canal_arrastado !== i || raiz.soltando_canal) return;
        zerar();
    }
    function zerar() {
        raiz.arrastando_canal = false;
        raiz.canal_arrastado = -1;
        raiz.destino_canal = -1;
        raiz.arrasto_canal_x = 0;
        raiz.arrasto_canal_y = 0;
    }

    Component.onDestruction: if (raiz && raiz.canal_arrastado !== -1 && !raiz.soltando_canal) zerar()

    Connections {
        target: pagina.raiz
        function onActiveChanged() {
            if (!pagina.raiz.active && pagina.raiz.canal_arrastado !== -1) pagina.cancelar(pagina.raiz.canal_arrastado);
        }
    }

    Text {
        id: titulo
        x: 32; y: 28; height: 48
        text: "Aplicativos"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 32
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        id: texto_ajuda
        objectName: "texto_ajuda"
        x: 32; y: 76; height: 20
        // Its natural width, cut at the page's right edge where that is less.
        width: Math.min(implicitWidth, pagina.largura_conteudo + 32)
        elide: Text.ElideRight
        text: (Aparencia.estilo_deslizante ? "Arraste o deslizante" : "Arraste o círculo")
              + " para ajustar o volume e escolha o aplicativo na caixa. Para trocar canais de lugar, arraste o cartão pelo título."
        font.family: "Inter"
        font.pixelSize: 13
        color: Aparencia.cor_texto_secundario
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Scrolled only by the wheel over a card, the edges during a drag and
    // the scroll bar, never by pressing and dragging inside it.
    Item {
        id: area_cartoes
        x: 14; y: 108
        width: pagina.largura_conteudo + 50
        height: 492
        clip: true

        Item {
            id: faixa_cartoes
            x: pagina.deslocamento_faixa
            width: pagina.largura_faixa
            height: 492

            Repeater {
                id: cartoes
                model: pagina.raiz ? pagina.raiz.canais : null
                delegate: CartaoCanal {
                    id: cartao_faixa
                    required property int index
                    required property var model
                    linha: model
                    y: 8
                    x: Regras.x_cartao(index, pagina.raiz.arrastando_canal, pagina.raiz.canal_arrastado,
                                       pagina.raiz.destino_canal)
                    Behavior on x {
                        enabled: pagina.raiz.arrastando_canal && cartao_faixa.index !== pagina.raiz.canal_arrastado
                        NumberAnimation { duration: 140; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
                    }
                    readonly property int indice: model.indice
                    onAo_pressionar: pagina.pressionar(index)
                    onAo_arrastar: function (dx, dy, x) { pagina.arrastar(index, dx, dy, x) }
                    onAo_soltar: pagina.soltar(index, indice)
                    onAo_cancelar: pagina.cancelar(index)
                    onAo_rodar: function (delta) {
                        pagina.deslocamento_faixa = Regras.rolar_faixa(pagina.deslocamento_faixa, delta, pagina.limite)
                    }
                    onEscolher_app: pagina.raiz.escolher_app_canal(indice)
                    onDeslizar: function (valor) { pagina.raiz.mover_deslizante(indice, valor) }
                    onGirar: function (d) { pagina.raiz.girar_knob(indice, d) }
                    onRodar_volume: function (delta) { pagina.raiz.rolar_canal(indice, delta) }
                    onMutar: pagina.raiz.mutar_canal(indice)
                    onRemover: pagina.raiz.remover_canal_extra(indice - 4)
                    onComando_midia: function (comando) { pagina.raiz.comando_midia_canal(indice, comando) }
                    Component.onDestruction: pagina.cancelar(index)
                }
            }

            Loader {
                id: adicionar_canal
                active: pagina.raiz ? pagina.raiz.pode_adicionar_canal : false
                x: pagina.linhas * 192 + 18; y: 8
                sourceComponent: CartaoAdicionarCanal {
                    onAdicionar: pagina.raiz.adicionar_canal_extra()
                }
            }

            Loader {
                id: cartao_arrastado
                active: pagina.raiz ? pagina.raiz.arrastando_canal : false
                sourceComponent: CartaoArrastado {
                    readonly property var origem: cartoes.itemAt(pagina.raiz.canal_arrastado)
                    linha: origem ? origem.linha : ({})
                    imagem: pagina.raiz.imagem_cartao_arrastado
                    soltando: pagina.raiz.soltando_canal
                    x: pagina.raiz.canal_arrastado * 192 + 18 + pagina.raiz.arrasto_canal_x
                    y: pagina.raiz.arrasto_canal_y + 8
                }
            }
        }
    }

    Loader {
        id: barra_rolagem
        active: pagina.largura_faixa > pagina.largura_conteudo + 50
        x: 32; y: 613
        sourceComponent: BarraRolagemCanais {
            width: pagina.largura_conteudo
            largura_faixa: pagina.largura_faixa
            deslocamento: pagina.deslocamento_faixa
            onRolar: function (d) { pagina.deslocamento_faixa = d }
        }
    }
}
