/*
 * Keeps one entry per control: a notch moves its target, each smoothing step brings the shown
 * value closer, and the entry is erased once the two meet. The stall helpers are separate and work
 * only on the gap in seconds they are given.
 */
#include "app/main/roda.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "nucleo/ui/paginas.h"

namespace app::main {

namespace {

double segundos_entre(plataforma::Instante a, plataforma::Instante b) {
  // Each field is cast before subtracting, so the nanosecond part may go negative: 1.9 s to 2.1 s
  // gives 1 - 0.8 = 0.2.
  return (static_cast<double>(b.segundos) - static_cast<double>(a.segundos)) +
         (static_cast<double>(b.nanos) - static_cast<double>(a.nanos)) / 1e9;
}

}  // namespace

void EstadoRoda::entalhe(int32_t indice, float delta, std::optional<int32_t> atual, plataforma::Instante agora) {
  auto [it, nova] = entradas_.try_emplace(indice);
  Entrada& e = it->second;
  // `atual` counts only for a new entry; later notches build on the pending target.
  if (nova) e.mostrado = e.alvo = atual ? static_cast<double>(*atual) : 64.0;
  // The first notch counts as one second after the previous one (a slow
  // one), also when the clock itself has not run a second yet.
  const double desde = e.ultimo ? segundos_entre(*e.ultimo, agora) : 1.0;
  // Faster notches, bigger steps.
  const double passo = desde < 0.05 ? 6.0 : desde < 0.1 ? 4.5 : 3.0;
  e.alvo = std::clamp(delta > 0 ? e.alvo + passo : e.alvo - passo, 0.0, 127.0);
  e.ultimo = agora;
}

std::vector<std::pair<int32_t, int64_t>> EstadoRoda::suavizar() {
  std::vector<std::pair<int32_t, int64_t>> aplicar;
  for (auto it = entradas_.begin(); it != entradas_.end();) {
    Entrada& e = it->second;
    // Closes 35% of the gap per step. From 64 to 67 the applied values are 65, 66, 66, 66, 67, 67.
    // The snap makes both numbers exactly equal, which the erase test below relies on.
    if (std::abs(e.alvo - e.mostrado) < 0.35)
      e.mostrado = e.alvo;
    else
      e.mostrado += (e.alvo - e.mostrado) * 0.35;
    aplicar.emplace_back(it->first, static_cast<int64_t>(std::round(e.mostrado)));
    it = e.mostrado == e.alvo ? entradas_.erase(it) : std::next(it);
  }
  return aplicar;
}

std::optional<double> EstadoRoda::alvo(int32_t indice) const {
  auto it = entradas_.find(indice);
  if (it == entradas_.end()) return std::nullopt;
  return it->second.alvo;
}

std::optional<std::string> linha_travamento(double lacuna, int pagina, int aba, int subaba, const std::string& ultima) {
  // Written as a negation so that a NaN gap also gives no line.
  if (!(lacuna > 3.0)) return std::nullopt;
  return fmt::format("interface parada por {:.1f}s (tela {}, aba {}, subaba {}, última operação {})", lacuna, pagina,
                     aba, subaba, ultima);
}

bool travou_previa(double lacuna, int pagina, int aba, int subaba) {
  return lacuna > 2.0 && pagina == ui::numero(ui::Pagina::ajustes) && aba == 3 && subaba == 1;
}

std::atomic<bool>& previa_travada() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace app::main
