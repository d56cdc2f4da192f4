/*
 * Declares a keyboard that keeps events in one growing list, with batch boundaries lost, until
 * esquecer empties it between checks.
 */
#pragma once
// Synthetic key events recorded in order.
#include <mutex>
#include <vector>

#include "nucleo/plataforma/teclado.h"

namespace plataforma::simulada {

class TecladoSimulado final : public Teclado {
 public:
  size_t enviar(std::span<const EventoTecla> eventos) override;
  std::vector<EventoTecla> eventos() const;
  void esquecer();

 private:
  mutable std::mutex trava_;
  std::vector<EventoTecla> eventos_;
};

}  // namespace plataforma::simulada
