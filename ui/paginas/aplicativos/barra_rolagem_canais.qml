import QtQuick

// The strip's scroll bar: the content jumps to the pointer's share of the
// track on a press and on every move while pressed.
Rectangle {
    id: trilho
    property real largura_faixa: 0
    property real deslocamento: 0
    signal rolar(real deslocamento)

    readonly property bool ativa: toque.pressed || toque.containsMouse
    readonly property real largura_polegar: Regras.largura_polegar(width, largura_faixa)

    height: 11
    radius: 5.5
    color: Aparencia.cor_realce_aplicativos

    Rectangle {
        id: polegar
        x: Regras.x_polegar(trilho.width, trilho.largura_faixa, trilho.deslocamento)
        y: trilho.ativa ? -1.5 : 0
        width: trilho.largura_polegar
        height: trilho.ativa ? 14 : 11
        radius: trilho.ativa ? 7 : 5.5
        color: trilho.ativa ? "#8c6bff" : Aparencia.cor_inativo
    }
    MouseArea {
        id: toque
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onPressed: function (e) { trilho.rolar(Regras.deslocamento_da_barra(e.x, trilho.width, trilho.largura_faixa)) }
        onPositionChanged: function (e) {
            if (pressed) trilho.rolar(Regras.deslocamento_da_barra(e.x, trilho.width, trilho.largura_faixa));
        }
    }
}
