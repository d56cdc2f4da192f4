#pragma once
// The named commands of the phone bridge, the serial display and the View
// mode, run on the UI thread.
#include <string>

#include "controlador/estado.h"

namespace controlador {

// A name outside the command table gives the error "Comando não permitido.".
RespostaComando despachar_comando(Controlador& c, const std::string& nome, const json::Valor& params);

}  // namespace controlador
