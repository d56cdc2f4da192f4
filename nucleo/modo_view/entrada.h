#pragma once
// The View's pointer handling: presses on the drawn controls become media
// commands, window commands, toggles and steps of the settings, the seek on
// the progress bar and the panel's navigation. Also the reload of the three
// settings documents.
#include <cstdint>
#include <string_view>

#include "nucleo/modo_view/estado.h"

namespace modo_view {

// Codes: 0 moved, 1 left press, 2 left release or cancel, 3 left the window;
// x and y logical pixels. Ignored while the state is borrowed.
void evento_ponteiro(CelulaModoView& celula, int32_t codigo, float x, float y);

// Closes the settings panel if it is open.
void fechar_painel(EstadoModoView& e);

// Maximised (filling the work area) <-> the saved position and size.
void geometria_janela(EstadoModoView& e);

// Set one key of letra.json (bumping its counter `v`) or widget.json, save,
// keep the new copy and tell the shell.
void salvar_letra(EstadoModoView& e, std::string_view chave, const json::Valor& valor);
void salvar_widget(EstadoModoView& e, std::string_view chave, const json::Valor& valor);

// Re-reads the three documents (at open and after every change made in the
// main window).
void recarregar_config(EstadoModoView& e);

}  // namespace modo_view
