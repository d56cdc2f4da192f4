#pragma once
// The two picture functions that the window's markup calls through its
// ChamadasGlobais global, each with its own cache keyed by its arguments,
// and the theme pictures the window handlers draw.
#include <functional>

#include "app/janela/tipos_raiz.h"

namespace app::janela {
class ChamadasGlobais;
}
namespace app::vinculo {
struct DesenhosTema;
}

namespace graficos {

using FuncaoPilula = std::function<app::janela::Imagem(int largura, int altura)>;
using FuncaoCartao = std::function<app::janela::Imagem(int largura, int altura, int raio, int margem, bool claro)>;
using FuncaoContornoTingido = std::function<app::janela::Imagem(int largura, int altura, int raio, ui::Cor cor)>;

// White capsule outline; width 1..1600, height 1..200.
FuncaoPilula criar_contorno_pilula();
// The outline of a rounded rectangle (radius limited to half the shorter
// side) in one colour; cached by size, radius and colour, emptied past 200.
// Safe to call from the image provider's thread.
FuncaoContornoTingido criar_contorno_tingido();
// The masked card glow; width and height 1..1200, radius >= 0, margin 1..40.
FuncaoCartao criar_cartao_arredondado();

// Installs the three into the window's global (start-up calls it once).
void conectar_chamadas(app::janela::ChamadasGlobais& chamadas);

// The home page's and the window handlers' theme pictures drawn here: the
// masked card, the sidebar's selection card, the round button and the empty
// grid cell (the chart palette and the theme index keep their fallbacks).
app::vinculo::DesenhosTema desenhos_tema();

}  // namespace graficos
