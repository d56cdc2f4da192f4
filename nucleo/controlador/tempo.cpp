/*
 * Stores each task's due time as an absolute instant on the monotonic clock, the one the tick
 * compares against.
 */
#include "nucleo/controlador/tempo.h"

namespace controlador {

void agendar(Controlador& c, uint64_t atraso_ms, TipoTarefa tipo, uint32_t dado) {
  c.agenda.tarefas.push_back({somar_ms(c.sistema.relogio->monotonico(), atraso_ms), tipo, dado});
}

}  // namespace controlador
