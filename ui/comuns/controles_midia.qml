import QtQuick

// Media transport pill: previous, play or pause, next.
Rectangle {
    id: pilula
    property bool tocando: false
    signal acionar(string comando)

    width: 124
    height: 42
    radius: 21
    color: Aparencia.cor_midia_botao_fundo
    border.color: Aparencia.cor_midia_botao_borda
    border.width: Math.max(1, 1.2 / EscalaJanela.fator)

    Image {
        x: 3; y: 4; width: 34; height: 34
        source: toque_anterior.containsMouse ? Aparencia.imagem_anterior_destaque : Aparencia.imagem_anterior
        Accessible.role: Accessible.Graphic
    }
    Image {
        x: 41; y: 0; width: 42; height: 42
        source: pilula.tocando
                ? (toque_tocar.containsMouse ? Aparencia.imagem_pausar_destaque : Aparencia.imagem_pausar)
                : (toque_tocar.containsMouse ? Aparencia.imagem_tocar_destaque : Aparencia.imagem_tocar)
        Accessible.role: Accessible.Graphic
    }
    Image {
        x: 87; y: 4; width: 34; height: 34
        source: toque_proxima.containsMouse ? Aparencia.imagem_proxima_destaque : Aparencia.imagem_proxima
        Accessible.role: Accessible.Graphic
    }

    MouseArea {
        id: toque_anterior
        x: 3; y: 0; width: 36; height: 42
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: pilula.acionar("anterior")
    }
    MouseArea {
        id: toque_tocar
        x: 42; y: 0; width: 40; height: 42
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: pilula.acionar("tocar")
    }
    MouseArea {
        id: toque_proxima
        x: 85; y: 0; width: 36; height: 42
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: pilula.acionar("proxima")
    }
}
