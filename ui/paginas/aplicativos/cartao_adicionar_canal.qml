import QtQuick
import Pravex

// The card at the end of the strip that adds an extra channel.
Rectangle {
    id: cartao
    signal adicionar()

    width: 178
    height: 483
    radius: 16
    color: Aparencia.cor_cartao_fundo
    border.width: Math.max(1.2 / EscalaJanela.fator, 1)
    border.color: toque.containsMouse ? "#7c5cff" : Aparencia.cor_cartao_borda

    Loader {
        id: realce_adicionar
        active: toque.containsMouse
        sourceComponent: SombraRealce { largura_alvo: 178; altura_alvo: 483; raio: 16; margem: 18 }
    }
    Icone {
        x: 0; y: 170; width: 178; height: 28
        glifo: "\ue710"
        tamanho: 24
        cor: Aparencia.cor_destaque
    }
    Text {
        x: 0; y: 226; width: 178; height: 20
        text: "Adicionar canal"
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 15
        color: Aparencia.cor_texto
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Repeater {
        model: ["Canal extra, só no", "computador (sem botão", "no PRAVEX SOLO). Até 4", "canais."]
        delegate: Text {
            required property int index
            required property string modelData
            x: 0; y: 262 + 17 * index; width: 178; height: 17
            text: modelData
            font.family: "Inter"
            font.pixelSize: 12
            color: Aparencia.cor_texto_secundario
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    MouseArea {
        id: toque
        width: 178; height: 483
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: cartao.adicionar()
    }
}
