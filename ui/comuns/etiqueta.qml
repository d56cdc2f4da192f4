import QtQuick

// Coloured tag behind a label that its user places over it.
Rectangle {
    property int variante: 0

    radius: 4
    border.color: Aparencia.cor_texto_secundario
    border.width: variante === 2 ? 1.2 : 0
    color: variante === 1 ? Aparencia.cor_sucesso
         : variante === 2 ? "transparent"
         : variante === 3 ? "#e0a84a"
         : variante === 4 ? "#ff6b81"
         : Aparencia.cor_texto_secundario
}
