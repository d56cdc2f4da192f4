/*
 * Maps the home page's card grid to page coordinates and back while a card is dragged. medir
 * derives the Geometria that the other functions take, so a drag needs the one the cards were laid
 * out with. seguindo_ponteiro gives the free rectangle under the pointer, and alvo_arrasto the
 * grid position it would settle on. They share the mode numbers: 1 left edge, 2 right, 3 top, 4
 * bottom, and other values move the whole card.
 */
#include "nucleo/inicio/geometria.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "nucleo/comum/numeros.h"

namespace inicio {

namespace {

// Header above the grid, margin below it, side margins, gaps.
constexpr double topo = 106, rodape = 40, margem = 32, vao = 12;
constexpr double minimo_arrasto = 40;

}  // namespace

Geometria medir(double largura, double altura, double escala, double largura_menu) {
  Geometria g;
  const float h = static_cast<float>(altura) / static_cast<float>(escala);
  const float w = static_cast<float>(largura) / static_cast<float>(escala);
  // Sizes are divided by the scale first. A scaled height of 900 gives a page of 856 and two rows
  // of (856 - 146 - 12) / 2 = 349; three rows start at a page of 880.
  g.altura_pagina = std::max(static_cast<double>(h) - 44, 640.0);
  g.linhas = g.altura_pagina >= 880 ? 3 : 2;
  g.altura_linha = (g.altura_pagina - (topo + rodape) - vao * (g.linhas - 1)) / g.linhas;
  g.largura_conteudo = std::max(static_cast<double>(w) - largura_menu, 820.0);
  g.largura_coluna = (g.largura_conteudo - 2 * margem - 2 * vao) / colunas;
  return g;
}

// A card spanning several cells also covers the gaps between them, hence w - 1 and a - 1.
Retangulo retangulo(const Geometria& g, int32_t l, int32_t c, int32_t a, int32_t w) {
  return {margem + c * (g.largura_coluna + vao), topo + l * (g.altura_linha + vao),
          w * g.largura_coluna + (w - 1) * vao, a * g.altura_linha + (a - 1) * vao};
}

Retangulo seguindo_ponteiro(const Geometria& g, const PosicaoCartao& p, uint8_t modo, double dx, double dy) {
  const Retangulo r = retangulo(g, p.l, p.c, p.a, p.w);
  const double e = r.largura, f = r.altura;
  switch (modo) {
    case 1: {
      // The right edge stays put while the left one moves, stopping at the minimum width: with e =
      // 300 and dx = 500, k is 260 and 40 remains.
      const double k = std::min(dx, e - minimo_arrasto);
      return {r.x + k, r.y, e - k, f};
    }
    case 2:
      return {r.x, r.y, std::max(e + dx, minimo_arrasto), f};
    case 3: {
      const double k = std::min(dy, f - minimo_arrasto);
      return {r.x, r.y + k, e, f - k};
    }
    case 4:
      return {r.x, r.y, e, std::max(f + dy, minimo_arrasto)};
    default:
      return {r.x + dx, r.y + dy, e, f};
  }
}

std::optional<PosicaoCartao> alvo_arrasto(const Geometria& g, const PosicaoCartao& p, uint8_t modo, double dx,
                                          double dy) {
  const double passo_c = g.largura_coluna + vao, passo_l = g.altura_linha + vao;
  const Retangulo r = retangulo(g, p.l, p.c, p.a, p.w);
  const int32_t linhas = g.linhas;
  if (modo == 0 || modo > 4) {
    int32_t l = numeros::arredondar_par_para<int32_t>((r.y + dy - topo) / passo_l);
    int32_t c = numeros::arredondar_par_para<int32_t>((r.x + dx - margem) / passo_c);
    // The lower bound is applied last, so a card taller than the grid lands on row 0, not on a
    // negative one.
    l = std::max(std::min(l, linhas - p.a), 0);
    c = std::max(std::min(c, colunas - p.w), 0);
    return PosicaoCartao{p.id, l, c, p.a, p.w};
  }
  const bool horizontal = modo == 1 || modo == 2;
  // Wanted size in cells, as a fraction. A card of n cells measures n steps less one gap, so
  // adding vao makes the division exact; dragging a 2-column card's right edge by half a step
  // gives 2.5. Left and top edges grow with negative movement, hence the sign change.
  const double desejado = horizontal ? ((modo == 2 ? dx : -dx) + r.largura + vao) / passo_c
                                     : ((modo == 4 ? dy : -dy) + r.altura + vao) / passo_l;
  // Closest to the wanted size in the dragged direction, then to the card's
  // size in the other one, then top-left first, then smaller.
  using Chave = std::tuple<double, int32_t, int32_t, int32_t, int32_t, int32_t>;
  std::optional<Chave> melhor;
  std::optional<PosicaoCartao> escolhido;
  for (const auto& [h, w] : tamanhos_cartao(p.id)) {
    int32_t l = 0, c = 0;
    if (horizontal) {
      // Keeps the edge opposite the dragged one fixed; sizes that would then leave the grid are
      // skipped.
      c = modo == 2 ? p.c : p.c + p.w - w;
      if (c < 0 || c + w > colunas || h > linhas) continue;
      // Across the drag the card may shift: from row 2 of 3, a height of 2 moves it to row 1.
      l = std::min(p.l, linhas - h);
    } else {
      l = modo == 4 ? p.l : p.l + p.a - h;
      if (l < 0 || w > colunas || l + h > linhas) continue;
      c = std::min(p.c, colunas - w);
    }
    const Chave k = horizontal ? Chave{std::abs(w - desejado), std::abs(h - p.a), l, c, h, w}
                               : Chave{std::abs(h - desejado), std::abs(w - p.w), l, c, h, w};
    if (!melhor || k < *melhor) {
      melhor = k;
      escolhido = PosicaoCartao{p.id, l, c, h, w};
    }
  }
  // Empty when no size offered for this card fits.
  return escolhido;
}

}  // namespace inicio
