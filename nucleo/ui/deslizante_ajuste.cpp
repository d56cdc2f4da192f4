/*
 * Maps a value to the knob's place, and a pointer position back to a whole value.
 */
#include "nucleo/ui/deslizante_ajuste.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"

namespace ui::deslizante_ajuste {

namespace {
constexpr double percurso = 212;
constexpr double meio_botao = 9;
constexpr double folga_toque = 10;
}  // namespace

double fracao(double valor, double minimo, double maximo) {
  // Written negated so that a NaN bound also gives 0.
  if (!(maximo > minimo)) return 0;
  const double f = (valor - minimo) / (maximo - minimo);
  if (std::isnan(f)) return 0;
  return std::clamp(f, 0.0, 1.0);
}

int32_t valor_no_ponteiro(double mx, int32_t minimo, int32_t maximo) {
  // At mx = 125 this is 106 / 212 = 0.5, so a range of 0 to 100 gives 50.
  double p = (mx - folga_toque - meio_botao) / percurso;
  if (std::isnan(p)) p = 0;
  p = std::clamp(p, 0.0, 1.0);
  // Subtracting as doubles avoids int32 overflow on wide ranges.
  const double faixa = static_cast<double>(maximo) - static_cast<double>(minimo);
  return numeros::arredondar_para<int32_t>(faixa * p + static_cast<double>(minimo));
}

}  // namespace ui::deslizante_ajuste
