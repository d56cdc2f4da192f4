import QtQuick

// The current tab's note under its sections, centred and wrapped in a box
// 40 px narrower than the column.
Text {
    id: nota
    required property var raiz

    width: raiz.largura_conteudo - 40
    text: raiz.nota_ajustes
    font.pixelSize: 12
    color: Aparencia.cor_texto_fraco
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignTop
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
