#pragma once
// The handlers of the main window's callbacks: each turns one user action
// into one operation of the controller, the engines or the window, then
// runs the main tick so the window shows the result at once.
#include <cstdint>

#include "app/janela/raiz.h"
#include "app/vinculo/contexto_ui.h"

namespace app::vinculo {

// Installs every handler on the root's callbacks; the handlers keep their
// own copy of `ctx`. Call once at start-up, before the window is shown.
void conectar_chamadas(janela::Raiz& raiz, ContextoUi& ctx);

// The on-screen control's value of a channel (0..3 fixed, 4 + e extra e),
// applied at the end of the tick that this runs.
void definir_valor_canal_ui(const ContextoUi& ctx, int32_t indice, int64_t valor);

// A knob's value from the pointer's offset to its centre (y down): 0 at the
// lower left, growing clockwise over 270 degrees; the gap below snaps to
// the nearer end.
int32_t valor_do_knob(double dx, double dy);
// A slider fraction as 0..127, halves away from zero, NaN 0.
int32_t valor_da_fracao(double fracao);
// The band (0..6) under x on the Equalizador card `largura` pixels wide.
int32_t banda_da_roda(double x, int32_t largura);

}  // namespace app::vinculo
