import QtQuick
import Pravex

// One settings row: label, optional help, the divider above every row but
// a card's first, the reset glyph while the value differs from its default,
// and the control its kind calls for. The row never writes its record:
// every action goes to the window and comes back as a refreshed record.
Item {
    id: linha_ui
    required property var raiz
    required property int index
    required property var model

    readonly property var linha: model
    readonly property bool primeira: index === 0
    readonly property int tipo: linha.tipo
    readonly property bool com_ajuda: linha.ajuda !== ""
    readonly property real largura_ajuda: Math.max(width - 64 - linha.largura_controle, 220)
    readonly property real altura: com_ajuda ? Math.max(Math.floor(ajuda.implicitHeight) + 43, 60) : 60

    function alterar(chave, valor) { raiz.alterar_ajuste(chave, valor); }
    function restaurar(chave) { raiz.restaurar_padrao(chave); }
    // Anchors the popup a part opens to the part's rectangle, in the
    // coordinates of the window's content.
    function ancorar(item, largura, altura) {
        const p = item.mapToItem(null, 0, 0);
        PosicaoPopup.x = p.x / EscalaJanela.zoom;
        PosicaoPopup.y = p.y / EscalaJanela.zoom;
        PosicaoPopup.largura = largura;
        PosicaoPopup.altura = altura;
    }

    objectName: "linha:" + linha.chave
    implicitHeight: altura
    height: altura

    Loader {
        id: divisoria
        active: !linha_ui.primeira
        x: 20
        y: 0
        sourceComponent: Rectangle {
            width: linha_ui.width - 40
            height: 1
            color: Aparencia.cor_divisoria
        }
    }

    MouseArea {
        id: area_linha
        x: 8
        y: 2
        width: linha_ui.width - 16
        height: linha_ui.height - 4
        enabled: linha_ui.tipo === 0
        hoverEnabled: true
        cursorShape: linha_ui.tipo === 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: linha_ui.alterar(linha_ui.linha.chave, "")
    }

    Text {
        id: rotulo
        x: 20
        y: linha_ui.com_ajuda ? 9 : (linha_ui.height - implicitHeight) / 2
        text: linha_ui.linha.rotulo
        font.pixelSize: 15
        color: Aparencia.cor_texto
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: ajuda
        x: 20
        y: 33
        width: linha_ui.largura_ajuda
        text: linha_ui.linha.ajuda
        font.pixelSize: 12
        color: Aparencia.cor_texto_secundario
        wrapMode: Text.WordWrap
        visible: linha_ui.com_ajuda
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Loader {
        id: parte_restaurar
        objectName: "parte_restaurar"
        active: linha_ui.linha.alterado
        x: linha_ui.width - 16 - linha_ui.linha.largura_controle - 28
        y: linha_ui.height / 2 - 14
        sourceComponent: BotaoRestaurar {
            onClicado: linha_ui.restaurar(linha_ui.linha.chave)
        }
    }
    Loader {
        id: parte_chave
        objectName: "parte_chave"
        active: linha_ui.tipo === 0 || linha_ui.tipo === 6
        x: linha_ui.width - 56
        y: linha_ui.height / 2 - 11
        sourceComponent: Chave {
            ligado: linha_ui.linha.ligado
            brilho: true
            sob_ponteiro: area_linha.containsMouse
            onAlternar: linha_ui.alterar(linha_ui.linha.chave, "")
        }
    }
    Loader {
        id: parte_escolha
        objectName: "parte_escolha"
        active: linha_ui.tipo === 1
        x: linha_ui.width - 16 - (item ? (item as Item).width : 0)
        y: linha_ui.height / 2 - 17
        sourceComponent: SeletorSegmentado {
            opcoes: linha_ui.linha.opcoes
            valor: linha_ui.linha.valor
            largura: linha_ui.linha.largura_item
            onEscolher: (v) => linha_ui.alterar(linha_ui.linha.chave, v)
        }
    }
    Loader {
        id: parte_botao
        objectName: "parte_botao"
        active: linha_ui.tipo === 2 || linha_ui.tipo === 6
        x: linha_ui.width - 16 - linha_ui.linha.largura_item - (linha_ui.tipo === 6 ? 56 : 0)
        y: linha_ui.height / 2 - 17
        sourceComponent: BotaoPilula {
            id: botao
            width: linha_ui.linha.largura_item
            height: 34
            tamanho_texto: 13
            margem_halo: 9
            texto: linha_ui.linha.texto_botao
            estilo: linha_ui.linha.destaque ? "destaque" : "normal"
            onClicado: {
                linha_ui.ancorar(botao, linha_ui.linha.largura_item, 34);
                linha_ui.alterar(linha_ui.tipo === 6 ? linha_ui.linha.chave + ":botao" : linha_ui.linha.chave, "");
            }
        }
    }
    Loader {
        id: parte_seta_fonte
        objectName: "parte_seta_fonte"
        active: linha_ui.linha.chave === "l:fonte_botao"
        x: linha_ui.width - 16 - linha_ui.linha.largura_item / 2 + (item ? item.largura_texto / 2 : 0) + 5
        y: linha_ui.height / 2 - 9
        z: 1
        sourceComponent: SetaFonte { texto: linha_ui.linha.texto_botao }
    }
    Loader {
        id: parte_deslizante
        objectName: "parte_deslizante"
        active: linha_ui.tipo === 3
        x: linha_ui.width - 16 - 282
        y: linha_ui.height / 2 - 14
        sourceComponent: DeslizanteAjuste {
            linha: linha_ui.linha
            onSoltar: (valor) => linha_ui.alterar(linha_ui.linha.chave, valor)
        }
    }
    Loader {
        id: parte_cores
        objectName: "parte_cores"
        // Kind 5 holds gradient swatches (the overlay's accent), drawn by
        // the same part.
        active: linha_ui.tipo === 4 || linha_ui.tipo === 5
        x: linha_ui.width - 10 - (item ? (item as Item).width : 0)
        y: linha_ui.height / 2 - 14
        sourceComponent: PaletaCores {
            cores: linha_ui.linha.cores
            valor: linha_ui.linha.valor
            gradientes: linha_ui.tipo === 5
            onEscolher: (texto) => linha_ui.alterar(linha_ui.linha.chave, texto)
        }
    }
    Loader {
        id: parte_dispositivo
        objectName: "parte_dispositivo"
        active: linha_ui.tipo === 7
        x: linha_ui.width - 16 - 420
        y: linha_ui.height / 2 - (linha_ui.com_ajuda ? 24 : 23)
        sourceComponent: DispositivoAjuste {
            id: campo
            linha: linha_ui.linha
            onClicado: {
                linha_ui.ancorar(campo, 420, 46);
                linha_ui.alterar(linha_ui.linha.chave, "");
            }
        }
    }
}
