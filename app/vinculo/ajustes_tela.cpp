#include "app/vinculo/ajustes_tela.h"

namespace app::main {

void atualizar_ajustes(EstadoTela&, controlador::Controlador&) {}

}  // namespace app::main
