import QtQuick

// A picture part of a condition: an opacity wrapper that fades in from 0 to 1
// over 160 ms, linearly, each time the condition creates it.
Item {
    property alias source: imagem.source
    property alias imagem: imagem

    NumberAnimation on opacity { from: 0; to: 1; duration: 160 }

    Image {
        id: imagem
        anchors.fill: parent
        Accessible.role: Accessible.Graphic
    }
}
