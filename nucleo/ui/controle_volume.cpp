/*
 * Measures the pointer against the knob's centre or the slider's track, and sizes the text drawn
 * with them. Both knob gestures share one polar measurement and differ in which zones they reject.
 */
#include "nucleo/ui/controle_volume.h"

#include <algorithm>
#include <cmath>

namespace ui::controle_volume {

namespace {

struct Polar {
  Deslocamento d;
  double distancia, raio;
};

Polar medir(double mx, double my, double w, double h) {
  const Deslocamento d{mx - w / 2, my - h / 2};
  return {d, std::sqrt(d.dx * d.dx + d.dy * d.dy), std::min(w, h) / 2};
}

}  // namespace

std::optional<Deslocamento> girar_ao_pressionar(double mx, double my, double w, double h) {
  const Polar p = medir(mx, my, w, h);
  if (p.distancia > 1.25 * p.raio) return std::nullopt;
  return p.d;
}

std::optional<Deslocamento> girar_ao_mover(double mx, double my, double w, double h) {
  const Polar p = medir(mx, my, w, h);
  if (p.distancia > 1.25 * p.raio || p.distancia < 0.15 * p.raio) return std::nullopt;
  // Here y grows downward, so an offset of (10, 30) is ignored while (30, 10) counts.
  if (p.d.dy > std::fabs(p.d.dx)) return std::nullopt;
  return p.d;
}

double fracao_deslizante(double my, double altura_imagem) {
  const double margem = 0.065 * altura_imagem + 1;
  // For a height of 200 the margin is 14, so y = 14 gives 1 and y = 100 gives 86 / 172 = 0.5.
  const double f = (altura_imagem - margem - my) / std::max(altura_imagem - 2 * margem, 1.0);
  if (std::isnan(f)) return 0;
  return std::clamp(f, 0.0, 1.0);
}

double tamanho_texto(bool deslizante, double tamanho_botao, double tamanho_deslizante) {
  return deslizante ? tamanho_deslizante : tamanho_botao;
}

double centro_texto(bool deslizante, double altura, double deslocamento) {
  return altura * 0.5 + (deslizante ? deslocamento : 0);
}

double tamanho_mudo(double tamanho_texto) { return std::max(0.33 * tamanho_texto, 11.0); }

}  // namespace ui::controle_volume
