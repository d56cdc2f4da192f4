#pragma once
// The controller's two clocks and its timer tasks.
#include <cstdint>

#include "nucleo/controlador/estado.h"
#include "nucleo/plataforma/relogio.h"

namespace controlador {

// Monotonic seconds since the clock's base instant.
double agora_mono(plataforma::Relogio& relogio);
// Wall-clock seconds since 1970-01-01 00:00 UTC; 0 before 1970.
double agora_relogio(plataforma::Relogio& relogio);

// `inicio` plus `atraso_ms`, carrying nanoseconds into seconds.
plataforma::Instante somar_ms(plataforma::Instante inicio, uint64_t atraso_ms);
// Appends a task due `atraso_ms` from now; no sorting, no merging.
void agendar(Controlador& c, uint64_t atraso_ms, TipoTarefa tipo, uint32_t dado = 0);

}  // namespace controlador
