#include "plataforma/simulada/som_simulado.h"

namespace plataforma::simulada {

bool SomSimulado::tocar_memoria(const uint8_t* wav, std::size_t tamanho, uint32_t flags) {
  std::lock_guard g(trava_);
  // Only the latest sounds are kept: the program may run for days.
  constexpr std::size_t max_toques = 16;
  if (toques_.size() >= max_toques) toques_.erase(toques_.begin());
  toques_.push_back({wav, std::vector<uint8_t>(wav, wav + tamanho), flags});
  return true;
}

std::vector<SomSimulado::Toque> SomSimulado::toques() const {
  std::lock_guard g(trava_);
  return toques_;
}

}  // namespace plataforma::simulada
