#pragma once
// The macro runner and the global hot keys as the rest of the controller
// reaches them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/controlador/estado.h"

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
// Registers the hot key of every enabled macro that has one (once, at
// start-up, right after registrar_atalhos).
void registrar_atalhos_macros(Controlador& c);

// After every step: logs the end of a run and raises the error alert.
void concluir_macro(Controlador& c);
// The first enabled macro bound to controller button 1..4.
std::optional<json::Valor> macro_do_botao(const json::Valor& macros, uint32_t botao);
// Nothing without a macro; its id when that is a text, else "".
std::optional<std::string> id_da_macro(const std::optional<json::Valor>& macro);
// The shell's default verb on the path; whether the program started (the
// shell's answer above 32).
bool abrir_programa(Controlador& c, const std::string& caminho);
// Visible, titled top-level windows whose process has that identity, in
// the system's order.
std::vector<plataforma::Janela> janelas_do_processo(Controlador& c, const std::string& identidade);

}  // namespace controlador
