#pragma once
// The settings page's block of the window refresh.
#include "app/vinculo/estado_tela.h"
#include "nucleo/controlador/estado.h"

namespace app::vinculo {

void atualizar_ajustes(EstadoTela& tela, controlador::Controlador& c);

}  // namespace app::vinculo
