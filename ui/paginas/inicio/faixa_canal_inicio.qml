import QtQuick
import Pravex

// One channel on the Canais card: its volume control, target icon, name and
// mute pill, laid out as a block centred in the strip. The wheel anywhere
// over the strip steps the channel's volume.
MouseArea {
    id: faixa
    property var raiz: null
    required property var model
    required property int index

    readonly property bool deslizante: Aparencia.estilo_deslizante
    readonly property real topo: (deslizante ? 44 : 50) + Math.max(0, (height - 10 - (deslizante ? 192 : 186)) / 2)
    readonly property real largura_botao: Math.min(Math.floor(width - 8), 96)
    readonly property real tamanho_controle: width >= 112 ? 100 : Math.max(Math.floor(width - 14), 66)
    readonly property int indice: model.indice

    acceptedButtons: Qt.NoButton
    // A wheel event without a vertical part (sideways) changes nothing.
    onWheel: function (e) {
        e.accepted = e.angleDelta.y !== 0
        if (e.accepted) raiz.rolar_canal(indice, e.angleDelta.y)
    }

    ControleVolume {
        x: (faixa.width - faixa.tamanho_controle) / 2
        y: faixa.topo - faixa.tamanho_controle / 2
        width: faixa.tamanho_controle
        height: faixa.tamanho_controle
        imagem: faixa.model.imagem_volume
        valor: faixa.model.percentual
        mudo: faixa.model.esta_mudo
        ativo: faixa.model.alvo_presente && !faixa.model.esta_mudo
        tamanho_texto_botao: 17
        tamanho_texto_deslizante: 16
        deslocamento_texto: 60
        onGirar: function (d) { faixa.raiz.girar_knob(faixa.indice, d) }
        onDeslizar: function (f) { faixa.raiz.mover_deslizante(faixa.indice, f) }
        onRolar: function (d) { faixa.raiz.rolar_canal(faixa.indice, d) }
    }
    IconeAlvo {
        x: (faixa.width - 24) / 2
        y: faixa.topo + (faixa.deslizante ? 84 : 70) - 12
        tamanho: 24
        linha: faixa.model
    }
    Text {
        x: 4
        y: faixa.topo + (faixa.deslizante ? 104 : 92) - 11
        width: faixa.width - 8
        height: 22
        text: faixa.model.nome_curto
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 13
        color: Aparencia.cor_texto
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: area_titulo
        x: 4
        y: faixa.topo + (faixa.deslizante ? 72 : 58)
        width: faixa.width - 8
        height: 46
        cursorShape: Qt.PointingHandCursor
        onClicked: faixa.raiz.abrir_canal(faixa.indice)
    }
    BotaoMudo {
        id: botao_mudo
        x: (faixa.width - faixa.largura_botao) / 2
        y: faixa.topo + (faixa.deslizante ? 133 : 121) - 14
        width: faixa.largura_botao
        height: 28
        estilo: faixa.model.esta_mudo ? "mudo" : "normal"
        texto: faixa.model.esta_mudo ? "Mudo" : "Mutar"
        onClicado: faixa.raiz.mutar_canal(faixa.indice)
    }
}
