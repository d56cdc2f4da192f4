import QtQuick
import Pravex

// The hover shadow of an element of w x h with corner radius `raio`: the
// soft ring `margem` px around it, fading in over 160 ms each time its
// condition creates it.
ImagemSurgindo {
    property int largura_alvo: 0
    property int altura_alvo: 0
    property int raio: 0
    property int margem: 0

    x: -margem
    y: -margem
    width: largura_alvo + 2 * margem
    height: altura_alvo + 2 * margem
    source: {
        ChamadasGlobais.geracao;
        return ChamadasGlobais.cartao_arredondado(largura_alvo, altura_alvo, raio, margem, Aparencia.tema_claro);
    }
}
