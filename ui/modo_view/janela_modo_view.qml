import QtQuick
import QtQuick.Window
import Pravex

// The View-mode window: it draws nothing of its own but its background, the
// five software-drawn layers it is handed and the highlight over the control
// under the pointer; pointer events, Escape and presses on the resize edges
// go back to the renderer through the three signals.
Window {
    id: janela
    title: "PRAVEX — Modo View"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    color: "#ff140f14"
    width: 902
    height: 692
    minimumWidth: 562
    minimumHeight: 602

    property bool cursor_mao: false
    property bool maximizada: false
    property bool realce_visivel: false
    property real realce_x: 0
    property real realce_y: 0
    property real realce_largura: 0
    property real realce_altura: 0
    property real realce_raio: 0
    property color realce_cor: "transparent"
    property bool realce_fechar: false

    signal ponteiro(int codigo, real x, real y)
    signal fechar()
    signal arrastar_borda(int codigo)

    // The five layers, back to front: scene-graph items the program adds
    // into these holders (pictures, as every picture of the windows) and
    // hands each picture to directly.
    Item {
        objectName: "camadas"
        anchors.fill: parent
        Item { objectName: "camada_1"; anchors.fill: parent; Accessible.role: Accessible.Graphic }
        Item { objectName: "camada_2"; anchors.fill: parent; Accessible.role: Accessible.Graphic }
        Item { objectName: "camada_3"; anchors.fill: parent; Accessible.role: Accessible.Graphic }
        Item { objectName: "camada_4"; anchors.fill: parent; Accessible.role: Accessible.Graphic }
        Item { objectName: "camada_5"; anchors.fill: parent; Accessible.role: Accessible.Graphic }
    }

    Loader {
        active: janela.realce_visivel
        x: janela.realce_x; y: janela.realce_y
        sourceComponent: Rectangle {
            width: janela.realce_largura; height: janela.realce_altura
            radius: janela.realce_raio
            color: janela.realce_cor
            border.width: 0
            Loader {
                active: janela.realce_fechar
                sourceComponent: Icone {
                    glifo: "\uE8BB"
                    tamanho: 10
                    cor: "#ffffffff"
                }
                x: (janela.realce_largura - width) / 2
                y: (janela.realce_altura - height) / 2
            }
        }
    }

    Item {
        id: escopo_teclas
        width: 0; height: janela.height
        focus: true
        Keys.onPressed: (evento) => {
            if (evento.text === "\u001b") {
                janela.fechar();
                evento.accepted = true;
            } else {
                evento.accepted = false;
            }
        }
        Component.onCompleted: forceActiveFocus()
    }

    MouseArea {
        id: area_ponteiro
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        cursorShape: janela.cursor_mao ? Qt.PointingHandCursor : Qt.ArrowCursor
        onPositionChanged: (m) => janela.ponteiro(0, m.x, m.y)
        onPressed: (m) => { if (m.button === Qt.LeftButton) janela.ponteiro(1, m.x, m.y) }
        onReleased: (m) => { if (m.button === Qt.LeftButton) janela.ponteiro(2, m.x, m.y) }
        onCanceled: janela.ponteiro(2, mouseX, mouseY)
        onContainsMouseChanged: if (!containsMouse) janela.ponteiro(3, 0, 0)
    }

    Loader {
        anchors.fill: parent
        active: !janela.maximizada
        sourceComponent: Item {
            component Borda: MouseArea {
                property int codigo
                property int cursor
                cursorShape: cursor
                acceptedButtons: Qt.LeftButton
                onPressed: janela.arrastar_borda(codigo)
            }
            readonly property real w: janela.width
            readonly property real h: janela.height
            Borda { x: 0; y: 6; width: 8; height: h - 20; codigo: 10; cursor: Qt.SizeHorCursor }
            Borda { x: w - 8; y: 38; width: 8; height: h - 52; codigo: 11; cursor: Qt.SizeHorCursor }
            Borda { x: 15; y: 0; width: w - 30; height: 5; codigo: 12; cursor: Qt.SizeVerCursor }
            Borda { x: 14; y: h - 8; width: w - 28; height: 8; codigo: 15; cursor: Qt.SizeVerCursor }
            Borda { x: 0; y: 0; width: 15; height: 6; codigo: 13; cursor: Qt.SizeFDiagCursor }
            Borda { x: w - 15; y: 0; width: 15; height: 6; codigo: 14; cursor: Qt.SizeBDiagCursor }
            Borda { x: 0; y: h - 14; width: 14; height: 14; codigo: 16; cursor: Qt.SizeBDiagCursor }
            Borda { x: w - 14; y: h - 14; width: 14; height: 14; codigo: 17; cursor: Qt.SizeFDiagCursor }
        }
    }
}
