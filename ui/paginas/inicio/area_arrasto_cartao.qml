import QtQuick

// The press, moves and release of one edit part of a home card: the press
// starts the drag in `modo`, each move reports the total offset from the
// press and the release drops the card. A lost grab drops nothing.
MouseArea {
    id: area
    property var raiz: null
    property string id_cartao: ""
    property int modo: 0
    property real x_pressao: 0
    property real y_pressao: 0

    acceptedButtons: Qt.LeftButton
    onPressed: function (e) {
        x_pressao = e.x
        y_pressao = e.y
        raiz.iniciar_arrasto_cartao(id_cartao, modo)
    }
    onPositionChanged: function (e) { raiz.arrastar_cartao(e.x - x_pressao, e.y - y_pressao) }
    onReleased: raiz.soltar_cartao()
    onCanceled: raiz.cancelar_arrasto_cartao()
}
