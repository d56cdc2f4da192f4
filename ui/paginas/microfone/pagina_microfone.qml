import QtQuick
import Pravex
import Pravex.Desenho

// The Microfone page: the default input device (a click opens the input
// device list), its state, the listen switch, the capture volume as knob or
// slider with the wheel, the live level meter and the mute button.
//   raiz  the main window root; the page fills the page host (640 high)
Item {
    id: pagina
    property var raiz

    readonly property real c: raiz.largura_conteudo
    readonly property bool presente: raiz.microfone_presente
    readonly property bool mudo: raiz.microfone_mudo
    readonly property bool deslizante: Aparencia.estilo_deslizante
    readonly property real fina: Math.max(1.2 / EscalaJanela.fator, 1)
    // Where the device row lies in the window, for the list it opens; only
    // the sidebar's width moves the page.
    readonly property point posicao_linha_dispositivo: {
        raiz.largura_menu;
        return raiz.posicao_na_janela(linha_dispositivo);
    }

    height: 640

    Text {
        x: 32; y: 28; height: 48
        text: "Microfone"
        font.family: "Inter"; font.weight: Font.DemiBold; font.pixelSize: 32
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText; Accessible.name: text
    }
    Text {
        x: 32; y: 76; height: 20
        text: "Regule o volume de captação e silencie o microfone."
        font.family: "Inter"; font.pixelSize: 13
        color: Aparencia.cor_texto_secundario
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText; Accessible.name: text
    }

    Rectangle {
        id: cartao_nivel
        objectName: "cartao_nivel"
        x: 32; y: 110; width: pagina.c; height: 490
        radius: 16
        color: Aparencia.cor_cartao_fundo
        border.color: Aparencia.cor_cartao_borda
        border.width: pagina.fina

        Icone {
            x: 30; y: 30; width: 22; height: 22
            glifo: "\ue720"; tamanho: 22; cor: Aparencia.cor_destaque
        }
        Text {
            x: 66; y: 30; height: 22
            text: "Microfone em uso"
            font.family: "Inter"; font.weight: Font.DemiBold; font.pixelSize: 19
            color: Aparencia.cor_texto
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText; Accessible.name: text
        }

        Rectangle {
            id: linha_dispositivo
            objectName: "linha_dispositivo"
            x: 32; y: 74; width: 350; height: 48
            radius: 9
            color: Aparencia.cor_caixa_fundo
            border.color: toque_dispositivo.containsMouse ? "#ff7c5cff" : Aparencia.cor_caixa_borda
            border.width: pagina.fina

            Loader {
                id: brilho_dispositivo
                active: toque_dispositivo.containsMouse
                x: -13; y: -13
                sourceComponent: ImagemSurgindo {
                    width: 376; height: 74
                    source: {
                        ChamadasGlobais.geracao;
                        return ChamadasGlobais.cartao_arredondado(350, 48, 9, 13, Aparencia.tema_claro);
                    }
                }
            }
            Icone {
                x: 18; width: 20; height: implicitHeight; y: (48 - height) / 2
                glifo: "\ue720"; tamanho: 15; cor: Aparencia.cor_destaque
            }
            Text {
                objectName: "nome_microfone"
                x: 46; width: 272; height: implicitHeight; y: (48 - height) / 2
                text: pagina.presente ? pagina.raiz.microfone_nome : "Nenhum microfone encontrado"
                font.family: "Inter"; font.pixelSize: 15
                color: Aparencia.cor_texto
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText; Accessible.name: text
            }
            Icone {
                x: 325; width: 14; height: implicitHeight; y: (48 - height) / 2
                glifo: "\ue70d"; tamanho: 12; cor: Aparencia.cor_texto_secundario
            }
            MouseArea {
                id: toque_dispositivo
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    const p = pagina.posicao_linha_dispositivo;
                    PosicaoPopup.x = p.x;
                    PosicaoPopup.y = p.y;
                    PosicaoPopup.largura = 350;
                    PosicaoPopup.altura = 48;
                    pagina.raiz.alterar_ajuste("dev_entrada", "");
                }
            }
        }

        // State row: the dot, 8 px, then the text in the rest of the width.
        Item {
            x: 32; y: 146; width: pagina.c; height: 20
            Etiqueta {
                objectName: "ponto_estado"
                x: 0; y: 6; width: 8; height: 8
                variante: pagina.presente && !pagina.mudo ? 1 : 0
            }
            Text {
                objectName: "texto_estado"
                x: 16; width: Math.max(0, parent.width - 16); height: 20
                text: !pagina.presente ? "Sem microfone" : pagina.mudo ? "Microfone mudo" : "Microfone ativo"
                font.family: "Inter"; font.pixelSize: 13
                color: Aparencia.cor_texto_secundario
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText; Accessible.name: text
            }
        }

        Repeater {
            model: [pagina.raiz.ajuda_microfone,
                    "qualquer programa (Discord, Teams, jogos, gravação…).",
                    "Para controlar pelo potenciômetro, escolha \"Microfone\" em",
                    "um dos canais na aba Início."]
            delegate: Text {
                required property string modelData
                required property int index
                x: 32; y: 190 + 17 * index; height: 17
                text: modelData
                font.family: "Inter"; font.pixelSize: 12
                color: Aparencia.cor_texto_fraco
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText; Accessible.name: text
            }
        }

        Rectangle { x: 32; y: 282; width: 350; height: 1; color: Aparencia.cor_divisoria }

        Text {
            x: 32; y: 299
            text: "Ouvir meu microfone"
            font.family: "Inter"; font.weight: Font.DemiBold; font.pixelSize: 16
            color: Aparencia.cor_texto
            Accessible.role: Accessible.StaticText; Accessible.name: text
        }
        Chave {
            objectName: "chave_ouvir"
            x: 342; y: 300
            ligado: pagina.raiz.ouvindo_microfone
            onAlternar: pagina.raiz.alternar_ouvir_microfone()
        }
        Repeater {
            model: ["Você escuta a própria voz no fone ou na caixa",
                    pagina.raiz.ajuda_ouvir_microfone,
                    "Desliga sozinho ao sair desta aba."]
            delegate: Text {
                required property string modelData
                required property int index
                x: 32; y: 331 + 17 * index; height: 17
                text: modelData
                font.family: "Inter"; font.pixelSize: 12
                color: Aparencia.cor_texto_secundario
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText; Accessible.name: text
            }
        }

        // The right column, centred on c / 2 + 208.
        ControleVolume {
            objectName: "volume_microfone"
            x: pagina.c / 2 + 88; y: pagina.deslizante ? 8 : 40
            width: 240; height: 240
            imagem: pagina.raiz.imagem_volume_microfone_grande
            valor: pagina.presente ? pagina.raiz.microfone_percentual : -1
            mudo: pagina.presente && pagina.mudo
            ativo: pagina.presente && !pagina.mudo
            tamanho_texto_botao: 44
            tamanho_texto_deslizante: 32
            deslocamento_texto: 130
            // The offset in percent of the 240 px knob.
            onGirar: function (d) { pagina.raiz.girar_knob_microfone(Qt.point(d.x * 100 / 240, d.y * 100 / 240)); }
            onDeslizar: function (f) { pagina.raiz.mover_volume_microfone(f); }
            onRolar: function (delta) { pagina.raiz.rolar_microfone(delta); }
        }
        ImagemDireta {
            objectName: "medidor_nivel"
            x: pagina.c / 2 + 99.5; y: 286; width: 217; height: 50
            fonte: pagina.raiz.imagem_nivel_microfone
            Accessible.role: Accessible.Graphic
        }
        BotaoMudo {
            objectName: "botao_mudo"
            x: pagina.c / 2 + 133; y: 340; width: 150; height: 40
            estilo: pagina.mudo ? "mudo" : "normal"
            texto: pagina.mudo ? "Mudo" : "Mutar"
            onClicado: pagina.raiz.mutar_microfone()
        }
        Text {
            objectName: "texto_dica"
            x: pagina.c / 2 + 58; y: 412; width: 300
            text: pagina.deslizante ? "Arraste o deslizante ou use a roda do mouse"
                                    : "Arraste o círculo ou use a roda do mouse"
            font.family: "Inter"; font.pixelSize: 12
            color: Aparencia.cor_texto_fraco
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText; Accessible.name: text
        }
    }
}
