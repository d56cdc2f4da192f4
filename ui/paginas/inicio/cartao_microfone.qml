import QtQuick
import Pravex

// The Microfone card: the default microphone's name, its volume control
// and mute pill. The wheel anywhere over the card steps its volume.
MouseArea {
    id: cartao
    property var raiz: null

    readonly property bool deslizante: Aparencia.estilo_deslizante
    readonly property real topo: 58 + Math.max(0, (height - 221) / 2) + (deslizante ? 44 : 50)
    readonly property bool presente: raiz ? raiz.microfone_presente : false
    readonly property bool mudo: raiz ? raiz.microfone_mudo : true

    acceptedButtons: Qt.NoButton
    // A wheel event without a vertical part (sideways) changes nothing.
    onWheel: function (e) {
        e.accepted = e.angleDelta.y !== 0
        if (e.accepted) raiz.rolar_microfone(e.angleDelta.y)
    }

    Icone {
        x: 21; y: 15; width: 22; height: 22
        glifo: "\ue720"
        tamanho: 17
        cor: Aparencia.cor_destaque
    }
    Text {
        x: 52; y: 15; height: 22
        width: implicitWidth
        text: "Microfone"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 16
        color: Aparencia.cor_texto
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: nome_microfone
        x: 24; y: 40
        width: cartao.width - 48; height: 16
        text: cartao.raiz ? cartao.raiz.microfone_nome : ""
        font.family: "Inter"
        font.pixelSize: 11
        color: Aparencia.cor_texto_secundario
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ControleVolume {
        x: (cartao.width - 100) / 2; y: cartao.topo - 50
        width: 100; height: 100
        imagem: cartao.raiz ? cartao.raiz.imagem_volume_microfone : ""
        valor: cartao.presente ? cartao.raiz.microfone_percentual : -1
        mudo: cartao.presente && cartao.mudo
        ativo: cartao.presente && !cartao.mudo
        tamanho_texto_botao: 17
        tamanho_texto_deslizante: 16
        deslocamento_texto: 60
        onGirar: function (d) { cartao.raiz.girar_knob_microfone(d) }
        onDeslizar: function (f) { cartao.raiz.mover_volume_microfone(f) }
        onRolar: function (d) { cartao.raiz.rolar_microfone(d) }
    }
    BotaoMudo {
        id: botao_mudo
        x: (cartao.width - 100) / 2
        y: cartao.topo + (cartao.deslizante ? 92 : 86) - 15
        width: 100
        height: 30
        estilo: cartao.mudo ? "mudo" : "normal"
        texto: cartao.mudo ? "Mudo" : "Mutar"
        onClicado: cartao.raiz.mutar_microfone()
    }
}
