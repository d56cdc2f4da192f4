import QtQuick
import Pravex

// The floating card of a channel drag: the raised-card picture, a live card
// of the dragged row that takes no input, and an accent outline. It follows
// the pointer at once and glides only while the drop settles.
Item {
    id: flutuante
    property var linha: ({})
    property url imagem: ""
    property bool soltando: false

    width: 178
    height: 483

    Behavior on x {
        enabled: flutuante.soltando
        NumberAnimation { duration: 150; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }
    Behavior on y {
        enabled: flutuante.soltando
        NumberAnimation { duration: 150; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    Image {
        x: -18; y: -18; width: 214; height: 519
        source: flutuante.imagem
        Accessible.role: Accessible.Graphic
    }
    CartaoCanal {
        linha: flutuante.linha
        enabled: false
    }
    Rectangle {
        width: 178; height: 483
        radius: 14
        color: "transparent"
        border.width: Math.max(1.2 / EscalaJanela.fator, 1)
        border.color: "#7c5cff"
    }
}
