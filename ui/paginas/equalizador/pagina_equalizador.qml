import QtQuick
import Pravex

// The Equalizador page: the on/off switch, the status with its dot, the
// action Equalizer APO needs or the presets (neither while PipeWire is
// missing), the response curve with its axes, and one column per band.
Item {
    id: pagina
    property var raiz: null

    readonly property real largura_painel: raiz ? raiz.largura_conteudo : 0
    readonly property real largura_coluna: (largura_painel - 64) / 7
    readonly property bool ligado: raiz ? raiz.equalizador_ligado : false
    readonly property string acao: raiz ? raiz.rotulo_acao_equalizador : ""
    readonly property bool perfis: raiz ? raiz.mostrar_perfis_equalizador : false

    // W - L: the window's width past the sidebar.
    width: raiz ? raiz.largura_conteudo + 64 : 0
    height: 640

    // 100 Hz, 1 kHz and 10 kHz on the 20 Hz .. 20 kHz logarithmic axis.
    ListModel {
        id: modelo_eixo_frequencia
        ListElement { posicao: 0.233; texto: "100 Hz" }
        ListElement { posicao: 0.567; texto: "1 kHz" }
        ListElement { posicao: 0.9; texto: "10 kHz" }
    }

    Text {
        id: titulo
        x: 32; y: 28; height: 48
        text: "Equalizador"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 32
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: subtitulo
        x: 32; y: 76; height: 20
        text: pagina.raiz ? pagina.raiz.subtitulo_equalizador : ""
        font.family: "Inter"
        font.pixelSize: 13
        color: Aparencia.cor_texto_secundario
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: rotulo_chave
        x: pagina.largura_painel - 20 - width; y: 40; height: 24
        width: implicitWidth
        text: pagina.ligado ? "Ligado" : "Desligado"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 15
        color: Aparencia.cor_texto_secundario
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Chave {
        id: chave
        x: pagina.largura_painel - 8; y: 41
        ligado: pagina.ligado
        onAlternar: pagina.raiz.alternar_equalizador()
    }

    Rectangle {
        id: painel
        x: 32; y: 110; width: pagina.largura_painel; height: 490
        radius: 16
        color: Aparencia.cor_cartao_fundo
        border.color: Aparencia.cor_cartao_borda
        border.width: Math.max(1.2 / EscalaJanela.fator, 1)

        Etiqueta {
            id: ponto_estado
            x: 28; y: 28; width: 8; height: 8
            variante: Regras.variante_status_eq(pagina.raiz ? pagina.raiz.mostrar_acao_equalizador : false, pagina.ligado)
        }
        Text {
            id: texto_status
            x: 46; y: 6; width: 390; height: 52
            text: pagina.raiz ? pagina.raiz.estado_equalizador : ""
            font.family: "Inter"
            font.pixelSize: 13
            color: Aparencia.cor_texto_secundario
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Loader {
            id: botao_acao_eq
            active: pagina.acao !== ""
            x: pagina.largura_painel - 212; y: 15
            sourceComponent: BotaoPilula {
                width: 180; height: 34
                texto: pagina.acao
                estilo: "destaque"
                tamanho_texto: 13
                margem_halo: 13
                onClicado: pagina.raiz.acao_equalizador()
            }
        }

        Loader {
            id: rotulo_perfis
            active: pagina.perfis
            x: 32; y: 64; height: 20
            sourceComponent: Text {
                height: 20
                text: "Perfis"
                font.family: "Inter"
                font.pixelSize: 12
                color: Aparencia.cor_texto_fraco
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Loader {
            id: lista_perfis
            active: pagina.perfis
            width: pagina.largura_painel; height: 490
            sourceComponent: Item {
                Repeater {
                    id: perfis
                    model: pagina.raiz ? pagina.raiz.perfis_equalizador : []
                    delegate: BotaoPilula {
                        id: botao_perfil
                        required property int index
                        required property string modelData
                        x: Regras.x_perfil(pagina.largura_painel, perfis.count, index); y: 59
                        width: 96; height: 30
                        texto: modelData
                        estilo: modelData === pagina.raiz.perfil_equalizador ? "destaque" : "normal"
                        tamanho_texto: 12
                        margem_halo: 8
                        onClicado: pagina.raiz.escolher_perfil(modelData)
                    }
                }
            }
        }

        Image {
            id: curva
            x: 32; y: 109
            source: pagina.raiz ? pagina.raiz.curva_equalizador : ""
            Accessible.role: Accessible.Graphic
        }
        RotuloFrequencia { x: 36; y: 106; text: "+12 dB" }
        RotuloFrequencia { x: 36; y: 199; text: "-12 dB" }
        Repeater {
            model: modelo_eixo_frequencia
            delegate: RotuloFrequencia {
                id: rotulo_frequencia
                required property real posicao
                required property string texto
                x: posicao * (pagina.largura_painel - 64) + 36; y: 193
                text: texto
            }
        }

        Repeater {
            id: colunas
            model: pagina.raiz ? pagina.raiz.bandas_equalizador : null
            delegate: ColunaBanda {
                required property int index
                required property var model
                chave: model.chave
                nome: model.nome
                freq: model.freq
                ganho: model.ganho
                x: 32 + index * pagina.largura_coluna; y: 0; width: pagina.largura_coluna
                ligado: pagina.ligado
                onAjustar: function (c, g) { pagina.raiz.ajustar_banda(c, g) }
            }
        }
    }
}
