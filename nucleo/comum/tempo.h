#pragma once
// The program's two clocks read as seconds, and deadlines on the monotonic
// one.
#include <cstdint>

#include "nucleo/plataforma/relogio.h"

namespace tempo {

// Monotonic seconds since the clock's base instant.
double agora_mono(plataforma::Relogio& relogio);
// Wall-clock seconds since 1970-01-01 00:00 UTC; 0 before 1970.
double agora_relogio(plataforma::Relogio& relogio);

// `inicio` plus `atraso_ms`, carrying nanoseconds into seconds.
plataforma::Instante somar_ms(plataforma::Instante inicio, uint64_t atraso_ms);

}  // namespace tempo
