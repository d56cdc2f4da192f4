import QtQuick
import Pravex
import Pravex.Desenho

// The Mídia card: the system's media session with its cover, title and
// artist, the level meter, the seek bar with both times and the transport
// buttons; only the header and "Nada tocando agora" without a session.
Item {
    id: cartao
    property var raiz: null

    readonly property bool ativa: raiz ? raiz.midia_ativa : false
    readonly property bool tem_capa: raiz ? raiz.midia_tem_capa : false

    Loader {
        id: fundo_capa
        active: cartao.ativa && cartao.tem_capa
        sourceComponent: Image {
            x: cartao.width - implicitWidth
            source: cartao.raiz.imagem_fundo_midia
            Accessible.role: Accessible.Graphic
        }
    }
    Icone {
        x: 21; y: 15; width: 22; height: 22
        glifo: "\ue8d6"
        tamanho: 17
        cor: Aparencia.cor_destaque
    }
    Text {
        id: titulo_cartao
        x: 52; y: 15; height: 22
        width: implicitWidth
        text: "Mídia"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 16
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        id: nada_tocando
        active: !cartao.ativa
        y: -8
        sourceComponent: Text {
            width: cartao.width
            height: cartao.height
            text: "Nada tocando agora"
            font.family: "Inter"
            font.pixelSize: 13
            color: Aparencia.cor_texto_secundario
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Loader {
        id: sessao_midia
        active: cartao.ativa
        sourceComponent: Item {
            id: sessao
            readonly property var raiz: cartao.raiz
            readonly property real largura: cartao.width
            readonly property real altura: cartao.height
            readonly property real x_textos: cartao.tem_capa ? 90 : 64
            width: largura
            height: altura

            // The application's name, right-aligned; where it would reach the
            // title it is cut on the left, 8 px before it.
            Text {
                objectName: "app_midia"
                x: sessao.largura - 20 - width; y: 15; height: 22
                width: Math.max(0, Math.min(implicitWidth,
                                            sessao.largura - 20 - (titulo_cartao.x + titulo_cartao.width + 8)))
                text: sessao.raiz.midia_app
                elide: Text.ElideLeft
                font.family: "Inter"
                font.pixelSize: 11
                color: cartao.tem_capa ? Aparencia.cor_texto : Aparencia.cor_texto_fraco
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                id: capa_midia
                active: cartao.tem_capa
                x: 24; y: 40
                sourceComponent: Image {
                    width: 52; height: 52
                    source: sessao.raiz.midia_capa
                    Accessible.role: Accessible.Graphic
                }
            }
            Loader {
                id: selo_app_midia
                active: cartao.tem_capa && sessao.raiz.midia_tem_icone_app
                x: 63; y: 79
                sourceComponent: Image {
                    width: 20; height: 20
                    source: sessao.raiz.midia_icone_app
                    Accessible.role: Accessible.Graphic
                }
            }
            Loader {
                id: capa_vazia
                active: !cartao.tem_capa
                x: 24; y: 48
                sourceComponent: Rectangle {
                    width: 32; height: 32
                    radius: 9
                    color: Aparencia.cor_botao_fundo
                    border.color: Aparencia.cor_botao_borda
                    border.width: Math.max(1.2 / EscalaJanela.fator, 1)
                    Loader {
                        id: icone_app_capa
                        active: sessao.raiz.midia_tem_icone_app
                        x: 4; y: 4
                        sourceComponent: Image {
                            width: 24; height: 24
                            source: sessao.raiz.midia_icone_app
                            Accessible.role: Accessible.Graphic
                        }
                    }
                }
            }
            Text {
                id: titulo_midia
                x: sessao.x_textos; y: 45
                width: sessao.largura - 114; height: 20
                text: sessao.raiz.midia_titulo
                font.family: "Inter"
                font.weight: Font.DemiBold
                font.pixelSize: 15
                color: Aparencia.cor_texto
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                x: sessao.x_textos; y: 66
                width: sessao.largura - 114; height: 18
                text: sessao.raiz.midia_artista
                font.family: "Inter"
                font.pixelSize: 12
                color: Aparencia.cor_texto_secundario
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The meter picture is made for the card's width less 48.
            // A new picture up to thirty times a second.
            ImagemDireta {
                x: 24; y: sessao.raiz.topo_visual_midia
                fonte: sessao.raiz.imagem_visual_midia
                Accessible.role: Accessible.Graphic
            }
            Loader {
                id: barra_busca_midia
                active: sessao.raiz.midia_duracao > 0
                x: 24; y: sessao.altura - 78
                sourceComponent: BarraBuscaMidia {
                    raiz: sessao.raiz
                    width: sessao.largura - 48
                    height: 16
                }
            }
            Text {
                id: posicao_midia
                x: 24; y: sessao.altura - 60; height: 16
                width: implicitWidth
                text: Regras.texto_tempo(sessao.raiz.midia_posicao)
                font.family: "Inter"
                font.pixelSize: 11
                color: Aparencia.cor_texto_secundario
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                id: tempo_total_midia
                active: sessao.raiz.midia_duracao > 0
                x: sessao.largura - 24 - width; y: sessao.altura - 60
                sourceComponent: Text {
                    height: 16
                    width: implicitWidth
                    text: Regras.texto_tempo(sessao.raiz.midia_duracao)
                    font.family: "Inter"
                    font.pixelSize: 11
                    color: Aparencia.cor_texto_secundario
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            ControlesMidia {
                x: (sessao.largura - 124) / 2; y: sessao.altura - 48
                tocando: sessao.raiz.midia_tocando
                onAcionar: function (comando) { sessao.raiz.comando_midia(comando) }
            }
        }
    }
}
