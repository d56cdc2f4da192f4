import QtQuick
import Pravex

// A row of round colour swatches; the one whose text equals the setting's
// value is ringed. With `gradientes` each disc shows its gradient, as the
// overlay's accent colours do.
Item {
    id: paleta
    property var cores: null
    property string valor: ""
    property bool gradientes: false
    signal escolher(string texto)

    width: repetidor.count * 34 + 4
    height: 28

    Repeater {
        id: repetidor
        model: paleta.cores
        delegate: AmostraCor {
            x: 4 + index * 34
            selecionada: nome === paleta.valor
            gradiente: paleta.gradientes
            onEscolhida: paleta.escolher(nome)
        }
    }
}
