#pragma once
// The macro runner as the rest of the controller reaches it.
#include <string>

#include "controlador/estado.h"

namespace controlador {

// Starts the macro with that id, or refuses it with a note and an alert.
void executar_macro(Controlador& c, const std::string& id);
// One step of the running macro (the timer task of kind passo_macro).
void passo_macro(Controlador& c);
// At shutdown: a running macro ends, held keys are released and the macro
// and main/widget hot-key listeners stop.
void encerrar_macros_e_atalhos(Controlador& c);
// (Re)registers the main and the widget hot key.
void registrar_atalhos(Controlador& c);

}  // namespace controlador
