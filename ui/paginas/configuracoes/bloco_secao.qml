import QtQuick
import QtQuick.Layouts
import Pravex

// One settings section: its optional header, the rounded card of its rows,
// and the 16 px gap before the next section.
ColumnLayout {
    id: bloco
    required property var raiz
    required property int index
    required property string titulo
    required property var linhas

    spacing: 0
    implicitHeight: (titulo !== "" ? 22 : 0) + cartao.height + 16

    Loader {
        id: cabecalho
        active: bloco.titulo !== ""
        visible: active
        Layout.preferredWidth: bloco.raiz.largura_conteudo
        Layout.preferredHeight: 22
        Layout.minimumHeight: 22
        Layout.maximumHeight: 22
        sourceComponent: CabecalhoSecao {
            width: bloco.raiz.largura_conteudo
            titulo: bloco.titulo
        }
    }
    Rectangle {
        id: cartao
        Layout.preferredWidth: bloco.raiz.largura_conteudo
        Layout.preferredHeight: linhas_cartao.implicitHeight
        Layout.minimumHeight: Layout.preferredHeight
        Layout.maximumHeight: Layout.preferredHeight
        height: linhas_cartao.implicitHeight
        color: Aparencia.cor_cartao_fundo
        border.color: Aparencia.cor_cartao_borda
        border.width: Math.max(1.2 / EscalaJanela.fator, 1)
        radius: 16

        ColumnLayout {
            id: linhas_cartao
            width: parent.width
            spacing: 0
            Repeater {
                model: bloco.linhas
                delegate: LinhaConfiguracao {
                    raiz: bloco.raiz
                    Layout.preferredWidth: bloco.raiz.largura_conteudo
                    Layout.preferredHeight: altura
                    Layout.minimumHeight: altura
                    Layout.maximumHeight: altura
                }
            }
        }
    }
    Item {
        Layout.preferredHeight: 16
        Layout.minimumHeight: 16
        Layout.maximumHeight: 16
    }
}
