#pragma once
// The home page: its card grid measured to the window, the card and
// empty-cell models, and the handlers that edit the layout.
#include "app/vinculo/estado_tela.h"
#include "controlador/estado.h"

namespace app::main {

// The home page's block of the window refresh.
void atualizar_inicio(EstadoTela& tela, controlador::Controlador& c);

}  // namespace app::main
