import QtQuick

// Pressed feedback shared by pressable parts: while pressed, black at alpha
// 0x48 and a 2 px border; otherwise transparent and no border. Both move
// over 110 ms ease-out.
Rectangle {
    property bool pressionado: false

    color: pressionado ? "#48000000" : "#00000000"
    border.width: pressionado ? 2 : 0
    Behavior on color { ColorAnimation { duration: 110; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
    Behavior on border.width { NumberAnimation { duration: 110; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
}
