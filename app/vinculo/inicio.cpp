#include "app/vinculo/inicio.h"

namespace app::main {

void atualizar_inicio(EstadoTela&, controlador::Controlador&) {}

}  // namespace app::main
