import QtQuick
import Pravex

// A settings slider: track, gradient fill, knob and the value with its unit.
// The value under the pointer is shown while dragging and sent only on
// release; the knob then shows the stored value until the refresh brings
// the new one.
Item {
    id: deslizante
    property var linha: null
    property bool arrastando: false
    property int valor_arraste: 0
    signal soltar(string valor)

    readonly property int valor_exibido: arrastando ? valor_arraste : linha.valor_num
    readonly property real fracao: Regras.fracao_ajuste(valor_exibido, linha.minimo, linha.maximo)
    readonly property real espessura: Math.max(1.2 / EscalaJanela.fator, 1)

    width: 282
    height: 28

    Text {
        x: 232
        width: 50
        y: (28 - height) / 2
        text: deslizante.valor_exibido + deslizante.linha.unidade
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 13
        color: Aparencia.cor_texto
        horizontalAlignment: Text.AlignRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        id: trilho
        x: 0
        y: 11
        width: 230
        height: 6
        radius: 3
        color: Aparencia.cor_controle_fundo
        border.color: Aparencia.cor_controle_borda
        border.width: deslizante.espessura

        Rectangle {
            x: 0
            y: 0
            width: deslizante.fracao * 212 + 9
            height: 6
            radius: 3
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#3d7bff" }
                GradientStop { position: 1; color: "#8c52ff" }
            }
        }
    }
    Rectangle {
        id: botao
        x: deslizante.fracao * 212
        y: 5
        width: 18
        height: 18
        radius: 9
        color: "#8c6bff"

        Rectangle {
            x: 3
            y: 3
            width: 12
            height: 12
            radius: 6
            color: "#ffffff"
        }
    }
    Loader {
        id: halo
        active: toque.containsMouse || toque.pressed
        x: deslizante.fracao * 212 - 7
        y: -2
        sourceComponent: ImagemSurgindo {
            width: 32
            height: 32
            source: {
                ChamadasGlobais.geracao;
                return ChamadasGlobais.cartao_arredondado(18, 18, 9, 7, Aparencia.tema_claro);
            }
        }
    }
    MouseArea {
        id: toque
        objectName: "toque_deslizante"
        x: -10
        y: 0
        width: 250
        height: 28
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        preventStealing: true

        function valor(mx) { return Regras.valor_ajuste(mx, deslizante.linha.minimo, deslizante.linha.maximo); }
        onPressed: (m) => {
            deslizante.valor_arraste = valor(m.x);
            deslizante.arrastando = true;
        }
        onPositionChanged: (m) => { if (pressed) deslizante.valor_arraste = valor(m.x); }
        onReleased: {
            if (!deslizante.arrastando) return;
            const v = deslizante.valor_arraste;
            deslizante.arrastando = false;
            deslizante.soltar(String(v));
        }
        // A press taken away (by a grab elsewhere or the window losing the
        // pointer) ends the drag without a value.
        onCanceled: deslizante.arrastando = false
    }
}
