#pragma once
// The settings page's block of the window refresh.
#include "app/vinculo/estado_tela.h"
#include "nucleo/controlador/vista.h"

namespace app::vinculo {

void atualizar_ajustes(EstadoTela& tela, const controlador::VistaAjustes& vista);

}  // namespace app::vinculo
