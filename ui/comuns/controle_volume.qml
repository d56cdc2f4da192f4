import QtQuick

// The volume control: a knob (ring picture stretched to the box) or a
// vertical slider (picture at its natural size), the value text, "MUDO",
// and the gestures. It holds no volume: every change leaves as a callback.
Item {
    id: controle
    property url imagem: ""
    property int valor: 0
    property bool mudo: false
    property bool ativo: true
    property real tamanho_texto_botao: 19
    property real tamanho_texto_deslizante: 24
    property real deslocamento_texto: 82
    signal girar(point deslocamento)
    signal deslizar(real fracao)
    signal rolar(real delta)

    // The wheel over the knob or slider: only its vertical part turns it, and
    // with "Volume pela roda do mouse" off the event goes on to what lies
    // beneath (the strip, the page).
    function roda(e) {
        e.accepted = Aparencia.volume_pela_roda && e.angleDelta.y !== 0
        if (e.accepted) controle.rolar(e.angleDelta.y)
    }

    readonly property bool deslizante: Aparencia.estilo_deslizante
    readonly property real tamanho_texto: deslizante ? tamanho_texto_deslizante : tamanho_texto_botao
    readonly property real centro_texto: height * 0.5 + (deslizante ? deslocamento_texto : 0)
    readonly property color cor_numero: ativo ? Aparencia.cor_texto : Aparencia.cor_texto_secundario

    Loader {
        id: controle_volume_botao_a
        active: !controle.deslizante
        anchors.fill: parent
        sourceComponent: Image {
            source: controle.imagem
            Accessible.role: Accessible.Graphic
        }
    }

    Loader {
        id: controle_volume_deslizante_a
        active: controle.deslizante
        anchors.fill: parent
        sourceComponent: Item {
            readonly property real largura_natural: imagem_deslizante.implicitWidth
            readonly property real altura_natural: imagem_deslizante.implicitHeight
            Image {
                id: imagem_deslizante
                source: controle.imagem
                x: (controle.width - implicitWidth) / 2
                y: (controle.height - implicitHeight) / 2
                width: implicitWidth
                height: implicitHeight
                Accessible.role: Accessible.Graphic
            }
        }
    }

    Loader {
        id: controle_volume_valor
        active: controle.valor >= 0
        x: 0
        y: controle.centro_texto - controle.tamanho_texto - (controle.mudo ? 0.26 * controle.tamanho_texto : 0)
        width: controle.width
        height: 2 * controle.tamanho_texto
        sourceComponent: Item {
            // The number and "%" side by side, one pixel apart, centred. Laid
            // out by bindings, not a Row: a Row places its children while a
            // frame is being prepared, and asks for a second, empty frame
            // each time the number's width changes.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: numero.width + 1 + simbolo.width
                height: parent.height
                Text {
                    id: numero
                    text: String(controle.valor)
                    font.family: "Inter"
                    font.weight: Font.DemiBold
                    font.pixelSize: controle.tamanho_texto
                    height: 2 * controle.tamanho_texto
                    verticalAlignment: Text.AlignVCenter
                    color: controle.cor_numero
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: simbolo
                    x: numero.width + 1
                    text: "%"
                    font.family: "Inter"
                    font.pixelSize: controle.tamanho_texto / 2
                    height: 2 * controle.tamanho_texto
                    verticalAlignment: Text.AlignVCenter
                    color: controle.cor_numero
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Loader {
        id: controle_volume_vazio
        active: controle.valor < 0
        x: 0
        y: controle.centro_texto - controle.tamanho_texto - (controle.mudo ? 0.23 * controle.tamanho_texto : 0)
        width: controle.width
        height: 2 * controle.tamanho_texto
        sourceComponent: Text {
            text: "—"
            font.family: "Inter"
            font.pixelSize: controle.tamanho_texto
            color: Aparencia.cor_texto_fraco
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        id: controle_volume_mudo
        active: controle.mudo
        x: 0
        y: controle.centro_texto + 0.54 * controle.tamanho_texto - 12
        width: controle.width
        height: 20
        sourceComponent: Text {
            text: "MUDO"
            font.family: "Inter"
            font.pixelSize: Regras.tamanho_mudo(controle.tamanho_texto)
            color: "#ff6b81"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // Knob gesture over the whole box.
    Loader {
        id: controle_volume_botao_b
        active: !controle.deslizante
        anchors.fill: parent
        sourceComponent: MouseArea {
            onPressed: function (e) {
                var d = Regras.girar_ao_pressionar(e.x, e.y, controle.width, controle.height);
                if (d !== undefined) controle.girar(d);
            }
            onPositionChanged: function (e) {
                var d = Regras.girar_ao_mover(e.x, e.y, controle.width, controle.height);
                if (d !== undefined) controle.girar(d);
            }
            onWheel: function (e) { controle.roda(e) }
        }
    }

    // Slider gesture, over exactly the picture.
    Loader {
        id: controle_volume_deslizante_b
        active: controle.deslizante
        readonly property var parte: controle_volume_deslizante_a.item
        readonly property real altura_natural: parte ? parte.altura_natural : 0
        width: parte ? parte.largura_natural : 0
        height: altura_natural
        x: (controle.width - width) / 2
        y: (controle.height - height) / 2
        sourceComponent: MouseArea {
            onPressed: function (e) { controle.deslizar(Regras.fracao_deslizante(e.y, controle_volume_deslizante_b.altura_natural)) }
            onPositionChanged: function (e) { controle.deslizar(Regras.fracao_deslizante(e.y, controle_volume_deslizante_b.altura_natural)) }
            onWheel: function (e) { controle.roda(e) }
        }
    }
}
