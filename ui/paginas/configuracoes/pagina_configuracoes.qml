import QtQuick
import QtQuick.Layouts
import Pravex

// The Configurações page: header, tab bar, the Lyrics sub-tabs, and one
// scrolling column of the current tab's sections. The chosen tab lives in
// the window; the page keeps only its scroll position.
Item {
    id: pagina
    required property var raiz

    readonly property real largura_pagina: raiz.largura_conteudo + 64
    readonly property bool aba_letra: raiz.aba_ajustes === 3
    readonly property bool com_previa_widget: aba_letra && raiz.subaba_letra === 1
    readonly property real topo_coluna: aba_letra ? 202 : 151
    readonly property real altura_rolavel: Math.max(raiz.altura_pagina, topo_coluna + coluna.implicitHeight + 40)
    property alias deslocamento_rolagem: area_rolagem.deslocamento

    // An option value that is not a number reaches the window as 0.
    function numero(texto) {
        const n = Number(texto);
        return isNaN(n) ? 0 : n;
    }

    width: largura_pagina
    height: raiz.altura_pagina

    ListModel {
        id: opcoes_abas
        ListElement { valor: "0"; rotulo: "Geral" }
        ListElement { valor: "1"; rotulo: "Aparência" }
        ListElement { valor: "3"; rotulo: "Lyrics" }
        ListElement { valor: "4"; rotulo: "Áudio" }
    }

    Flickable {
        id: area_rolagem
        objectName: "area_rolagem"
        // 0 at the top, negative as the content moves up.
        property real deslocamento: 0
        onDeslocamentoChanged: if (contentY !== -deslocamento) contentY = -deslocamento
        onContentYChanged: if (deslocamento !== -contentY) deslocamento = -contentY

        x: 0
        y: 0
        width: pagina.largura_pagina
        height: raiz.altura_pagina
        contentWidth: pagina.largura_pagina
        contentHeight: pagina.altura_rolavel
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true

        AreaClique {
            id: area_titulo
            x: 0
            y: 0
            width: pagina.largura_pagina
            height: 96
            habilitado: area_rolagem.deslocamento > -2
            onPressionado: pagina.raiz.pressionar_titulo()
        }
        Text {
            x: 32
            y: 22
            height: 48
            text: "Configurações"
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 32
            color: Aparencia.cor_texto
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            x: 32
            y: 70
            height: 20
            text: "Preferências do PRAVEX, overlay, dispositivos e atualizações."
            font.pixelSize: 13
            color: Aparencia.cor_texto_secundario
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        SeletorSegmentado {
            id: abas
            objectName: "abas"
            x: 32
            y: 99
            altura: 34
            largura: (pagina.raiz.largura_conteudo - 6) / 4
            opcoes: opcoes_abas
            valor: String(pagina.raiz.aba_ajustes)
            onEscolher: (v) => pagina.raiz.trocar_aba(pagina.numero(v))
        }

        Loader {
            id: subabas
            objectName: "subabas"
            active: pagina.aba_letra
            x: 32
            y: 152
            sourceComponent: BarraSubabasLetra { raiz: pagina.raiz }
        }

        ColumnLayout {
            id: coluna
            objectName: "coluna"
            x: 32
            y: pagina.topo_coluna
            width: pagina.raiz.largura_conteudo
            height: pagina.altura_rolavel
            spacing: 0

            Item {
                id: espaco_previa_widget
                visible: pagina.com_previa_widget
                Layout.preferredWidth: pagina.raiz.largura_conteudo
                Layout.minimumHeight: 224
                Layout.maximumHeight: 224
                Layout.preferredHeight: 224
            }
            Repeater {
                id: secoes
                model: pagina.raiz.secoes_ajustes
                delegate: BlocoSecao {
                    raiz: pagina.raiz
                    Layout.preferredWidth: pagina.raiz.largura_conteudo
                    Layout.minimumHeight: implicitHeight
                    Layout.maximumHeight: implicitHeight
                    Layout.preferredHeight: implicitHeight
                }
            }
            Loader {
                id: previa_letra
                objectName: "previa_letra"
                active: pagina.aba_letra && pagina.raiz.subaba_letra === 2
                visible: active
                Layout.preferredWidth: pagina.raiz.largura_conteudo
                Layout.preferredHeight: active ? 112 : 0
                Layout.minimumHeight: Layout.preferredHeight
                Layout.maximumHeight: Layout.preferredHeight
                sourceComponent: PreviaLetra { raiz: pagina.raiz }
            }
            Loader {
                id: nota
                objectName: "nota"
                active: pagina.raiz.nota_ajustes !== ""
                visible: active
                Layout.preferredWidth: pagina.raiz.largura_conteudo - 40
                Layout.minimumWidth: Layout.preferredWidth
                Layout.maximumWidth: Layout.preferredWidth
                Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                Layout.minimumHeight: Layout.preferredHeight
                Layout.maximumHeight: Layout.preferredHeight
                sourceComponent: NotaAjustes { raiz: pagina.raiz }
            }
            // Takes the room left below the last child, so the others keep
            // their fixed heights and stack from the column's top.
            Item { Layout.fillHeight: true }
        }

        Loader {
            id: previa_widget
            objectName: "previa_widget"
            active: pagina.com_previa_widget
            x: 32
            y: Math.max(202, -area_rolagem.deslocamento)
            sourceComponent: PreviaWidget { raiz: pagina.raiz }
        }
    }

    Loader {
        id: barra_rolagem
        objectName: "barra_rolagem"
        active: pagina.altura_rolavel > pagina.raiz.altura_pagina + 1
        anchors.fill: parent
        sourceComponent: BarraRolagemAjustes {
            raiz: pagina.raiz
            largura_pagina: pagina.largura_pagina
            altura_rolavel: pagina.altura_rolavel
            deslocamento_rolagem: area_rolagem.deslocamento
            onRolar: (d) => area_rolagem.deslocamento = d
        }
    }
}
