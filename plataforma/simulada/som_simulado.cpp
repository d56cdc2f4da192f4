#include "plataforma/simulada/som_simulado.h"

namespace plataforma::simulada {

bool SomSimulado::tocar_memoria(const uint8_t* wav, std::size_t tamanho, uint32_t flags) {
  std::lock_guard g(trava_);
  toques_.push_back({wav, std::vector<uint8_t>(wav, wav + tamanho), flags});
  return true;
}

std::vector<SomSimulado::Toque> SomSimulado::toques() const {
  std::lock_guard g(trava_);
  return toques_;
}

}  // namespace plataforma::simulada
