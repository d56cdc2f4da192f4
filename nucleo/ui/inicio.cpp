/*
 * Stateless conversions for the home page cards, which turn negative, zero-width or NaN input into
 * a usable value instead of reporting an error.
 */
#include "nucleo/ui/inicio.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"

namespace ui::inicio {

std::string texto_tempo(double segundos) {
  if (!(segundos > 0)) segundos = 0;
  const auto m = numeros::saturar<int32_t>(std::floor(segundos / 60));
  const auto s = numeros::saturar<int64_t>(std::floor(segundos)) - 60 * static_cast<int64_t>(m);
  return std::to_string(m) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

float posicao_escolhida(double x, double largura, double duracao) {
  float f = static_cast<float>(x / largura);
  if (std::isnan(f)) f = 0;
  f = std::clamp(f, 0.0f, 1.0f);
  return f * static_cast<float>(duracao);
}

// With base_faixas 270 the divisor is 200, so py 8 gives +12 dB, 108 gives 0 and 208 gives -12.
double ganho_sob_ponteiro(double py, double base_faixas) {
  const double d = std::max(base_faixas - 70, 1.0);
  double t = (py - 8) / d;
  if (std::isnan(t)) t = 1;
  t = std::max(std::min(t, 1.0), 0.0);
  return (1 - t) * 24 - 12;
}

int colunas_canais(int canais, double linhas) {
  const int m = std::max(canais, 1);
  if (std::fabs(linhas - 1) < 0.000001) return m;
  // Rounds up so an odd strip still gets a column: 5 channels need 3.
  return std::max((m + 1) / 2, 2);
}

}  // namespace ui::inicio
