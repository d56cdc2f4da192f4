#pragma once
// The controller's two clocks and its timer tasks.
#include <cstdint>

#include "nucleo/comum/tempo.h"
#include "nucleo/controlador/estado.h"

namespace controlador {

using tempo::agora_mono;
using tempo::agora_relogio;
using tempo::somar_ms;

// Appends a task due `atraso_ms` from now; no sorting, no merging.
void agendar(Controlador& c, uint64_t atraso_ms, TipoTarefa tipo, uint32_t dado = 0);

}  // namespace controlador
