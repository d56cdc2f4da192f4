import QtQuick

// Pill-shaped row of equally wide options with a gradient highlight under
// the selected one. It only reports clicks: the owner changes `valor`, and
// the highlight follows.
Rectangle {
    id: seletor
    property var opcoes: null
    property string valor: ""
    property real altura: 30
    property real largura: 96
    // The option that most recently became selected; it keeps its place when
    // `valor` matches nothing, so the highlight stays where it was.
    property int indice: -1
    // The first placement must not slide in from the left.
    property bool pronto: false
    signal escolher(string valor)

    readonly property int quantidade: repetidor.count

    width: largura * quantidade + 6
    height: altura + 4
    radius: (altura + 4) / 2
    color: Aparencia.cor_controle_fundo
    border.color: Aparencia.cor_controle_borda
    border.width: Math.max(1.2 / EscalaJanela.fator, 1)

    Loader {
        id: realce
        active: seletor.indice >= 0
        x: 4 + seletor.indice * seletor.largura
        y: 3
        Behavior on x {
            NumberAnimation {
                duration: seletor.pronto ? 180 : 0
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
        sourceComponent: Rectangle {
            width: seletor.largura - 2
            height: seletor.altura - 2
            radius: (seletor.altura - 2) / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#3d7bff" }
                GradientStop { position: 1; color: "#8c52ff" }
            }
        }
    }

    Repeater {
        id: repetidor
        model: seletor.opcoes
        delegate: Rectangle {
            id: botao
            required property int index
            required property string valor
            required property string rotulo
            readonly property bool selecionado: valor === seletor.valor
            readonly property bool sobre: toque.containsMouse

            x: 4 + index * seletor.largura
            y: 3
            width: seletor.largura - 2
            height: seletor.altura - 2
            radius: (seletor.altura - 2) / 2
            color: !selecionado && sobre ? Aparencia.cor_botao_destaque_fundo : "transparent"
            border.color: Aparencia.cor_botao_destaque_borda
            border.width: !selecionado && sobre ? 1 : 0

            Component.onCompleted: if (selecionado) seletor.indice = index
            onSelecionadoChanged: if (selecionado) seletor.indice = index

            Text {
                anchors.centerIn: parent
                text: botao.rotulo
                font.family: "Inter"
                font.weight: Font.DemiBold
                font.pixelSize: seletor.altura <= 30 ? 12 : 13
                color: botao.selecionado ? "#fffffffe" : Aparencia.cor_texto_secundario
                Accessible.role: Accessible.StaticText
                Accessible.name: botao.rotulo
            }
            MouseArea {
                id: toque
                anchors.fill: parent
                hoverEnabled: true
                onClicked: seletor.escolher(botao.valor)
            }
        }
    }

    Timer {
        interval: 60
        running: !seletor.pronto
        onTriggered: seletor.pronto = true
    }
}
