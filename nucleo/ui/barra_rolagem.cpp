/*
 * Converts between scrolled distance and thumb position, without keeping any state. The caller
 * passes the distance in and stores the one returned; a press also yields the anchor that later
 * drags need.
 */
#include "nucleo/ui/barra_rolagem.h"

#include <algorithm>
#include <cmath>

namespace ui::barra_rolagem {

namespace {

double limitar(double distancia, double faixa) {
  if (std::isnan(distancia)) return 0;
  // A negative range is raised to 0, because clamp needs its bounds in order.
  return std::clamp(distancia, 0.0, std::max(faixa, 0.0));
}

double fracao(double x) { return std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0); }

}  // namespace

double altura_alca(double trilho, double altura_visivel, double altura_conteudo) {
  const double h = altura_conteudo > 0 ? trilho * altura_visivel / altura_conteudo : trilho;
  // With track and view both 400, content of 1600 gives 100, while 8000 would give 20 and is
  // raised to 30.
  return std::max(h, 30.0);
}

double y_alca(double distancia, double faixa, double trilho, double altura_alca) {
  const double c = faixa > 0 ? fracao(distancia / faixa) : 0;
  return c * (trilho - altura_alca);
}

Pressao pressionar(double p, double distancia, double faixa, double trilho, double altura_visivel,
                   double altura_alca_) {
  const double topo = y_alca(distancia, faixa, trilho, altura_alca_);
  if (p >= topo && p <= topo + altura_alca_) return {p - topo, limitar(distancia, faixa)};
  const double passo = p > topo ? altura_visivel : -altura_visivel;
  return {-1, limitar(distancia + passo, faixa)};
}

double arrastar(double p, double ancora, double faixa, double trilho, double altura_alca) {
  // The floor of 1 avoids dividing by zero when the thumb fills the track.
  const double r = fracao((p - ancora) / std::max(trilho - altura_alca, 1.0));
  return r * std::max(faixa, 0.0);
}

double rolar(double distancia, double delta, double faixa) { return limitar(distancia - delta, faixa); }

}  // namespace ui::barra_rolagem
