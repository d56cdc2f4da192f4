#pragma once
// The working-set trim, run 5 s after the main window is hidden and after
// the View mode closes.
#include "nucleo/plataforma/sistema.h"

namespace sistema {

// Empties the current process's working set; a failure is ignored.
void aparar_memoria(const plataforma::Sistema& s);

}  // namespace sistema
