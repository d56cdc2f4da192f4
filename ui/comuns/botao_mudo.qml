import QtQuick
import Pravex

// The mute button: a BotaoPilula's layers with a speaker glyph at the left
// and a label of fixed place. The user places and sizes it (150 x 40 on the
// Microfone page, 120 x 34 on a channel card) and sets:
//   estilo   "mudo" (crossed speaker, red), "destaque" or anything else (normal)
//   texto    the word shown ("Mutar", "Mudo")
//   signal clicado()
Item {
    id: mudo
    property string estilo: "normal"
    property string texto: ""
    signal clicado()

    BotaoPilula {
        id: pilula
        objectName: "pilula"
        width: mudo.width
        height: mudo.height
        estilo: mudo.estilo
        margem_halo: 13
        onClicado: mudo.clicado()

        Icone {
            objectName: "glifo"
            x: 16
            width: 20
            height: implicitHeight
            y: (mudo.height - height) / 2
            glifo: pilula.mudo ? "\ue74f" : "\ue767"
            tamanho: 15
            cor: pilula.mudo ? "#ffff6b81" : Aparencia.cor_destaque
        }
        Text {
            objectName: "rotulo"
            x: 10
            width: mudo.width
            height: implicitHeight
            y: (mudo.height - height) / 2
            text: mudo.texto
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 13
            color: Aparencia.cor_texto
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: mudo.texto
        }
    }
}
