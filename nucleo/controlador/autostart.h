#pragma once
// The start-up check of the logon entry: repairs it and switches it on once
// by default, when the program runs from its installed folder.
#include <optional>
#include <string>

#include "nucleo/controlador/estado.h"

namespace controlador {

void verificar_autostart(Controlador& c, const std::optional<std::string>& programa);

}  // namespace controlador
