import QtQuick
import Pravex.Desenho
import Pravex

// One channel as a tall card: title, meter, volume control, application
// box, status, media buttons of the channel's application and the mute
// button. It shows its row and reports gestures; the page decides what a
// press on the card's own surface means (a click or a drag).
Item {
    id: cartao
    property var linha: ({})
    property real largura: 178
    property real altura: 483

    signal ao_pressionar()
    signal ao_arrastar(real dx, real dy, real x)
    signal ao_soltar()
    signal ao_cancelar()
    signal ao_rodar(real delta)
    signal escolher_app()
    signal deslizar(real valor)
    signal girar(point deslocamento)
    signal rodar_volume(real delta)
    signal mutar()
    signal remover()
    signal comando_midia(string comando)

    readonly property bool mudo: linha && linha.esta_mudo ? true : false
    readonly property string estilo: mudo ? "mudo" : "normal"
    readonly property string texto_mudo: mudo ? "Mudo" : "Mutar"
    readonly property int estado_som: linha && linha.estado_som !== undefined ? linha.estado_som : 3
    readonly property real fio: Math.max(1.2 / EscalaJanela.fator, 1)
    property point ponto_pressao: Qt.point(0, 0)

    width: largura
    height: altura

    // Window coordinates are those of the zoomed content item, whose origin
    // is the scene's.
    function na_janela(item, px, py) {
        var p = item.mapToItem(null, px, py);
        return Qt.point(p.x / EscalaJanela.zoom, p.y / EscalaJanela.zoom);
    }

    Rectangle {
        id: fundo
        width: cartao.largura
        height: cartao.altura
        radius: 16
        color: Aparencia.cor_cartao_fundo
        border.width: cartao.fio
        border.color: pairar_cartao.hovered ? "#7c5cff" : Aparencia.cor_cartao_borda

        // Hovered while the pointer is anywhere on the card, its box and
        // buttons (which take the hover of their own) included.
        HoverHandler { id: pairar_cartao }

        Loader {
            id: realce_cartao
            active: pairar_cartao.hovered
            sourceComponent: SombraRealce {
                largura_alvo: Math.round(cartao.largura)
                altura_alvo: Math.round(cartao.altura)
                raio: 16
                margem: 18
            }
        }

        MouseArea {
            id: area_cartao
            width: cartao.largura
            height: cartao.altura
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.PointingHandCursor
            onPressed: function (e) {
                cartao.ponto_pressao = cartao.na_janela(area_cartao, e.x, e.y);
                cartao.ao_pressionar();
            }
            onPositionChanged: function (e) {
                if (!pressed) return;
                var p = cartao.na_janela(area_cartao, e.x, e.y);
                cartao.ao_arrastar(p.x - cartao.ponto_pressao.x, p.y - cartao.ponto_pressao.y, p.x);
            }
            onReleased: cartao.ao_soltar()
            onCanceled: cartao.ao_cancelar()
            onWheel: function (e) { cartao.ao_rodar(e.angleDelta.y); e.accepted = true }
        }

        Text {
            id: titulo
            x: 0; y: 15; width: cartao.largura
            text: cartao.linha && cartao.linha.titulo_canal ? cartao.linha.titulo_canal : ""
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 16
            color: Aparencia.cor_destaque
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Loader {
            id: botao_remover
            active: cartao.linha && cartao.linha.canal_extra ? true : false
            x: cartao.largura - 34; y: 10; width: 24; height: 24
            sourceComponent: Item {
                Icone {
                    glifo: "\ue711"
                    tamanho: 11
                    cor: Aparencia.cor_texto_secundario
                    width: implicitWidth
                    height: implicitHeight
                    x: (24 - width) / 2
                    y: (24 - height) / 2
                }
                MouseArea {
                    width: 24; height: 24
                    acceptedButtons: Qt.LeftButton
                    onClicked: cartao.remover()
                }
            }
        }

        ImagemDireta {
            id: medidor
            x: (cartao.largura - 137) / 2; y: 44; width: 137; height: 46
            fonte: cartao.linha && cartao.linha.imagem_vu ? cartao.linha.imagem_vu : ""
            Accessible.role: Accessible.Graphic
        }

        ControleVolume {
            id: volume
            x: (cartao.largura - 140) / 2; y: 94; width: 140; height: 140
            imagem: cartao.linha && cartao.linha.imagem_volume ? cartao.linha.imagem_volume : ""
            valor: cartao.linha && cartao.linha.percentual !== undefined ? cartao.linha.percentual : -1
            mudo: cartao.mudo
            ativo: !cartao.mudo && (cartao.linha && cartao.linha.alvo_presente ? true : false)
            tamanho_texto_botao: 27
            onGirar: function (d) { cartao.girar(d) }
            onDeslizar: function (f) { cartao.deslizar(f) }
            onRolar: function (delta) { cartao.rodar_volume(delta) }
        }

        Text {
            id: rotulo_app
            x: 10; y: 259; height: 14
            text: "Aplicativo"
            font.family: "Inter"
            font.pixelSize: 11
            color: Aparencia.cor_texto_fraco
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Rectangle {
            id: caixa_app
            x: 10; y: 277; width: 158; height: 42
            radius: 9
            color: Aparencia.cor_caixa_fundo
            border.width: cartao.fio
            border.color: area_caixa.containsMouse ? "#7c5cff" : Aparencia.cor_caixa_borda

            Loader {
                id: realce_caixa
                active: area_caixa.containsMouse
                sourceComponent: SombraRealce { largura_alvo: 158; altura_alvo: 42; raio: 9; margem: 13 }
            }
            IconeAlvo {
                id: icone_app
                x: 20; y: 10
                tamanho: 22
                linha: cartao.linha
            }
            Text {
                id: nome_app
                x: 46; y: 0; width: 92; height: 42
                text: cartao.linha && cartao.linha.nome_alvo ? cartao.linha.nome_alvo : ""
                font.family: "Inter"
                font.pixelSize: 13
                color: Aparencia.cor_texto
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Icone {
                id: seta
                glifo: "\ue70d"
                tamanho: 12
                cor: Aparencia.cor_texto_secundario
                x: 134; width: 12
                height: implicitHeight
                y: (42 - height) / 2
            }
            MouseArea {
                id: area_caixa
                width: 158; height: 42
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    var p = cartao.na_janela(area_caixa, 0, 0);
                    PosicaoPopup.x = p.x;
                    PosicaoPopup.y = p.y;
                    PosicaoPopup.largura = 158;
                    PosicaoPopup.altura = 42;
                    cartao.escolher_app();
                }
            }
        }

        Loader {
            id: status_ponto
            active: cartao.estado_som !== 3
            x: 0; y: 327; width: cartao.largura; height: 20
            sourceComponent: Item {
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 20
                    spacing: 6
                    Item {
                        width: 8; height: 20
                        Etiqueta {
                            y: 6; width: 8; height: 8
                            variante: cartao.estado_som === 2 ? 2 : 0
                        }
                    }
                    Text {
                        height: 20
                        text: cartao.linha && cartao.linha.status_linha1 ? cartao.linha.status_linha1 : ""
                        font.family: "Inter"
                        font.pixelSize: 12
                        color: Aparencia.cor_texto_secundario
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        Loader {
            id: status_linhas
            active: cartao.estado_som === 3
            width: cartao.largura; height: cartao.altura
            sourceComponent: Item {
                Repeater {
                    model: 2
                    delegate: Text {
                        required property int index
                        x: 0; y: 328 + 17 * index; width: cartao.largura; height: 17
                        text: {
                            var l = cartao.linha;
                            var t = l ? (index === 0 ? l.status_linha1 : l.status_linha2) : "";
                            return t ? t : "";
                        }
                        font.family: "Inter"
                        font.pixelSize: 12
                        color: Aparencia.cor_texto_secundario
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        Loader {
            id: midia
            active: cartao.linha && cartao.linha.app_midia ? true : false
            x: (cartao.largura - 124) / 2; y: 363
            sourceComponent: ControlesMidia {
                tocando: cartao.linha && cartao.linha.app_tocando ? true : false
                onAcionar: function (comando) { cartao.comando_midia(comando) }
            }
        }

        BotaoMudo {
            id: botao_mudo
            x: (cartao.largura - 120) / 2; y: 415; width: 120; height: 34
            estilo: cartao.estilo
            texto: cartao.texto_mudo
            onClicado: cartao.mutar()
        }
    }
}
