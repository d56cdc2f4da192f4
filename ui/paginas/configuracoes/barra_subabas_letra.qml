import QtQuick
import Pravex

// The Lyrics tab's second bar: Modo View, Widget and Letra, as wide as the
// content column.
SeletorSegmentado {
    id: barra
    required property var raiz

    altura: 28
    largura: (raiz.largura_conteudo - 6) / 3
    valor: String(raiz.subaba_letra)
    opcoes: ListModel {
        ListElement { valor: "0"; rotulo: "Modo View" }
        ListElement { valor: "1"; rotulo: "Widget" }
        ListElement { valor: "2"; rotulo: "Letra" }
    }
    onEscolher: (v) => {
        const n = Number(v);
        raiz.trocar_subaba(isNaN(n) ? 0 : n);
    }
}
