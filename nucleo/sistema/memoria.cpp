/*
 * Forwards the trim to the platform's process service, when there is one.
 */
#include "nucleo/sistema/memoria.h"

namespace sistema {

void aparar_memoria(const plataforma::Sistema& s) {
  if (s.processos) s.processos->aparar_memoria();
}

}  // namespace sistema
