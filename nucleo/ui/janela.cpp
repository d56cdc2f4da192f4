/*
 * Maps page numbers, unread counts, sizes and hit-test codes to what the window's chrome shows or
 * grabs, without keeping state. The table built by bordas serves both the placing of the resize
 * edges and the lookup by code, so lados_do_codigo depends on its order.
 */
#include "nucleo/ui/janela.h"

#include <algorithm>
#include <cmath>

namespace ui::janela {

std::string_view titulo_pagina(double pagina) {
  constexpr std::string_view nomes[] = {"Início", "Aplicativos", "Microfone", "Equalizador"};
  for (int i = 0; i < 4; ++i)
    if (std::fabs(pagina - i) < 0.000001) return nomes[i];
  return "Configurações";
}

double posicao_indicador(double pagina) { return pagina * 54 + 88; }

// The thresholds lie between the steps, not on them, so rounding in a stored level cannot skip or
// repeat one: 0.2 is tested against 0.15.
double passo_veu(double nivel) {
  if (nivel > 0.25) return 0.2;
  if (nivel > 0.15) return 0.1;
  if (nivel > 0.07) return 0.05;
  return 0;
}

std::optional<std::string> texto_selo(int nao_lidas) {
  if (nao_lidas <= 0) return std::nullopt;
  if (nao_lidas > 9) return "9+";
  return std::to_string(nao_lidas);
}

double tamanho_implicito(double minimo, double preferido) {
  // std::max returns its first argument when that is NaN, so the case is taken out beforehand.
  if (std::isnan(minimo)) return preferido;
  return std::max(minimo, preferido);
}

bool menu_estreito(double largura_menu) { return largura_menu < 100; }

std::array<Borda, 8> bordas(double w, double h) {
  // code | side         | area
  // 10   | left         | 0, 6, 8 x (H - 20)
  // 11   | right        | W - 8, 6, 8 x (H - 20)
  // 12   | top          | 15, 0, (W - 30) x 5
  // 13   | top-left     | 0, 0, 15 x 6
  // 14   | top-right    | W - 15, 0, 15 x 6
  // 15   | bottom       | 14, H - 8, (W - 28) x 8
  // 16   | bottom-left  | 0, H - 14, 14 x 14
  // 17   | bottom-right | W - 14, H - 14, 14 x 14
  return {{
      {10, {0, 6, 8, h - 20}, Cursor::horizontal, esquerda},
      {11, {w - 8, 6, 8, h - 20}, Cursor::horizontal, direita},
      {12, {15, 0, w - 30, 5}, Cursor::vertical, topo},
      {13, {0, 0, 15, 6}, Cursor::diagonal_principal, topo | esquerda},
      {14, {w - 15, 0, 15, 6}, Cursor::diagonal_secundaria, topo | direita},
      {15, {14, h - 8, w - 28, 8}, Cursor::vertical, base},
      {16, {0, h - 14, 14, 14}, Cursor::diagonal_secundaria, base | esquerda},
      {17, {w - 14, h - 14, 14, 14}, Cursor::diagonal_principal, base | direita},
  }};
}

std::optional<unsigned> lados_do_codigo(int codigo) {
  if (codigo < 10 || codigo > 17) return std::nullopt;
  // Entry k must hold code 10 + k: code 14 reads entry 4, top and right. The sides do not depend
  // on the size, hence 0 x 0.
  return bordas(0, 0)[codigo - 10].lados;
}

}  // namespace ui::janela
