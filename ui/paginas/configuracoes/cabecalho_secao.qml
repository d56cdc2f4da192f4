import QtQuick

// The strip above a section's card with the section's title, drawn 3 px
// above the strip and 6 px in from the card's edge.
Item {
    id: cabecalho
    property string titulo: ""
    height: 22

    Text {
        x: 6
        y: -3
        text: cabecalho.titulo
        font.family: "Inter"
        font.weight: Font.DemiBold
        font.pixelSize: 12
        color: Aparencia.cor_destaque
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
