#include "controlador/macros.h"

namespace controlador {

void executar_macro(Controlador&, const std::string&) {}
void passo_macro(Controlador&) {}
void encerrar_macros_e_atalhos(Controlador&) {}
void registrar_atalhos(Controlador&) {}

}  // namespace controlador
