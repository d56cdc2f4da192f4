import QtQuick

// One label of the frequency axis under the response curve.
Text {
    font.family: "Inter"
    font.pixelSize: 11
    color: Aparencia.cor_texto_fraco
    height: 15
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
