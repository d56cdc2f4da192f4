import QtQuick

// One band of the Equalizador page: value, track with its zero mark, the
// bar from zero to the gain, the handle, name and frequency. The handle and
// the bar follow the stored gain, not the pointer.
Item {
    id: coluna
    property string chave: ""
    property string nome: ""
    property string freq: ""
    property real ganho: 0
    property bool ligado: false
    signal ajustar(string chave, real ganho)

    readonly property real meio: width / 2
    readonly property real yg: Regras.y_ganho(ganho)

    height: 490

    Text {
        id: valor_banda
        x: 0; y: 232; width: coluna.width; height: 24
        text: Regras.texto_ganho(coluna.ganho)
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 17
        color: coluna.ligado ? Aparencia.cor_texto : Aparencia.cor_texto_secundario
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        id: trilho_banda
        x: coluna.meio - 3; y: 274; width: 6; height: 126
        color: Aparencia.cor_trilho_banda
    }
    Rectangle {
        id: marca_zero_banda
        x: coluna.meio - 12; y: 337; width: 24; height: 1
        color: Aparencia.cor_linha_equalizador
    }
    Rectangle {
        id: barra_banda
        x: coluna.meio - 3; y: Math.min(coluna.yg, 337); width: 6; height: Math.abs(coluna.yg - 337)
        color: !coluna.ligado ? Aparencia.cor_texto_secundario
             : coluna.ganho >= 0 ? Aparencia.cor_ganho_positivo : Aparencia.cor_ganho_negativo
    }
    Image {
        id: puxador_banda
        x: coluna.meio - 13; y: coluna.yg - 13; width: 26; height: 26
        source: coluna.ligado ? Aparencia.imagem_bolinha_grande_destaque : Aparencia.imagem_bolinha_grande
        Accessible.role: Accessible.Graphic
    }
    MouseArea {
        id: toque_banda
        x: (coluna.width - 40) / 2; y: 264; width: 40; height: 146
        acceptedButtons: Qt.LeftButton
        // A double click resets when its second press comes up: the pointer
        // moving in between does not drag the band.
        property bool duplo: false
        onPressed: function (e) { coluna.ajustar(coluna.chave, Regras.ganho_do_ponteiro(e.y)) }
        onPositionChanged: function (e) {
            if (pressed && !duplo) coluna.ajustar(coluna.chave, Regras.ganho_do_ponteiro(e.y));
        }
        onDoubleClicked: duplo = true
        onReleased: if (duplo) coluna.ajustar(coluna.chave, 0)
        onPressedChanged: if (!pressed) duplo = false
    }
    Text {
        id: nome_banda
        x: coluna.meio - 75; y: 419; width: 150; height: 22
        text: coluna.nome
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 15
        color: Aparencia.cor_texto
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: frequencia_banda
        x: 0; y: 441; width: coluna.width; height: 18
        text: coluna.freq
        font.family: "Inter"
        font.pixelSize: 12
        color: Aparencia.cor_texto_secundario
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
