#include "controlador/comandos.h"

namespace controlador {

RespostaComando despachar_comando(Controlador&, const std::string&, const json::Valor&) {
  return std::unexpected(std::string("Comando não permitido."));
}

}  // namespace controlador
