/*
 * Appends each batch of key events to one list under a mutex and reports the whole batch as sent,
 * so callers never see a partial send.
 */
#include "plataforma/simulada/teclado_simulado.h"

namespace plataforma::simulada {

size_t TecladoSimulado::enviar(std::span<const EventoTecla> eventos) {
  std::lock_guard g(trava_);
  eventos_.insert(eventos_.end(), eventos.begin(), eventos.end());
  return eventos.size();
}

std::vector<EventoTecla> TecladoSimulado::eventos() const {
  std::lock_guard g(trava_);
  return eventos_;
}

void TecladoSimulado::esquecer() {
  std::lock_guard g(trava_);
  eventos_.clear();
}

}  // namespace plataforma::simulada
