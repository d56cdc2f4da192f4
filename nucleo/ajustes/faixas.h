#pragma once
// The ranges of the numeric settings of widget.json and letra.json, as the
// settings page offers them. Every reader of the documents clamps to them.
#include <cstdint>

namespace ajustes {

// The range of a numeric setting.
struct Faixa {
  double minimo, maximo;
  double limitar(double v) const { return v < minimo ? minimo : v > maximo ? maximo : v; }
  int64_t limitar(int64_t v) const {
    return v < minimo ? static_cast<int64_t>(minimo) : v > maximo ? static_cast<int64_t>(maximo) : v;
  }
};
namespace faixa {
inline constexpr Faixa tam_widget{50, 400}, opac{20, 100}, qtd{32, 160}, esp{40, 220}, alt{40, 180}, giro{0, 100},
    brilho{0, 100}, sombra{0, 100}, fps{30, 60};
// Screen coordinates beyond any desktop, so that sums with sizes stay small.
inline constexpr Faixa posicao{-1'000'000, 1'000'000};
inline constexpr Faixa tam_letra{60, 160}, sombra_letra{0, 100}, adiantar{-1000, 1000};
}  // namespace faixa

}  // namespace ajustes
