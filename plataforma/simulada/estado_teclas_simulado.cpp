#include "plataforma/simulada/estado_teclas_simulado.h"

namespace plataforma::simulada {

std::string EstadoTeclasSimulado::nome(uint16_t vk) {
  if (auto it = nomes_.find(vk); it != nomes_.end()) return it->second;
  // The names a Portuguese keyboard layout gives the common keys.
  switch (vk) {
    case 27:
      return "Esc";
    case 32:
      return "Espaço";
    case 13:
      return "Enter";
    case 9:
      return "Tab";
    default:
      return {};
  }
}

}  // namespace plataforma::simulada
