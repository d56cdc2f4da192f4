import QtQuick

// Invisible area that reports a left-button press; what it means is the
// receiver's. Disabled, or pressed with another button, it lets the press
// through to what lies below.
MouseArea {
    property bool habilitado: true
    signal pressionado()

    enabled: habilitado
    acceptedButtons: Qt.LeftButton
    onPressed: pressionado()
}
