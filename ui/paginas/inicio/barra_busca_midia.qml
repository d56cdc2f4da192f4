import QtQuick

// The Mídia card's seek bar. While the user chooses, and for 900 ms after
// the release that asked for the seek, it shows the chosen position rather
// than the reported one, so it does not jump back before the player
// reports the new position. A lost grab drops the choice.
Item {
    id: barra
    property var raiz: null
    property real valor_arraste: -1

    readonly property real duracao: raiz ? raiz.midia_duracao : 0
    readonly property real posicao_exibida: valor_arraste >= 0 ? valor_arraste : (raiz ? raiz.midia_posicao : 0)
    readonly property bool segurando: espera_busca.running
    readonly property real fracao: duracao > 0 ? Math.min(Math.max(posicao_exibida / duracao, 0), 1) : 0

    function escolhida(x) { return Regras.posicao_escolhida(x, barra.width, barra.duracao) }

    Rectangle {
        y: 6; width: barra.width; height: 4
        radius: 2
        color: Aparencia.cor_controle_borda
    }
    Rectangle {
        id: progresso
        y: 6; width: barra.width * barra.fracao; height: 4
        radius: 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#3d7bff" }
            GradientStop { position: 1; color: "#8c52ff" }
        }
    }
    Rectangle {
        id: bolinha_busca
        x: barra.width * barra.fracao - 5; y: 3
        width: 10; height: 10
        radius: 5
        color: "#8c6bff"
    }
    MouseArea {
        id: toque
        width: barra.width
        height: 16
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onPressed: function (e) { barra.valor_arraste = barra.escolhida(e.x) }
        onPositionChanged: function (e) {
            if (barra.valor_arraste >= 0) barra.valor_arraste = barra.escolhida(e.x)
        }
        onReleased: {
            if (barra.valor_arraste < 0) return
            barra.raiz.buscar_posicao_midia(barra.valor_arraste)
            espera_busca.restart()
        }
        onCanceled: barra.valor_arraste = -1
    }
    // The hold runs as a number animation, not a Timer or a pause, so it is
    // timed by the animation clock like the window's other transitions
    // (the toolkit times lone timers and pauses with the wall clock).
    property real espera: 0
    NumberAnimation {
        id: espera_busca
        target: barra
        property: "espera"
        from: 0
        to: 1
        duration: 900
        onFinished: if (!toque.pressed) barra.valor_arraste = -1
    }
}
