#pragma once
// The two picture functions that the window's markup calls through its
// ChamadasGlobais global, each with its own cache keyed by its arguments.
#include <functional>

#include "app/janela/tipos_raiz.h"

namespace app::janela {
class ChamadasGlobais;
}

namespace graficos {

using FuncaoPilula = std::function<app::janela::Imagem(int largura, int altura)>;
using FuncaoCartao = std::function<app::janela::Imagem(int largura, int altura, int raio, int margem, bool claro)>;

// White capsule outline; width 1..1600, height 1..200.
FuncaoPilula criar_contorno_pilula();
// The masked card glow; width and height 1..1200, radius >= 0, margin 1..40.
FuncaoCartao criar_cartao_arredondado();

// Installs both into the window's global (start-up calls it once).
void conectar_chamadas(app::janela::ChamadasGlobais& chamadas);

}  // namespace graficos
