import QtQuick

// One or more glyphs named by Windows icon-font code points, drawn with the
// embedded open icon font and centred in the box.
Text {
    id: icone
    property string glifo: ""
    property real tamanho: 17
    property color cor: PaletaSistema.cor_primeiro_plano

    text: Regras.glifo(glifo)
    font.family: "Material Icons"
    font.pixelSize: tamanho
    color: cor
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: glifo
}
