#pragma once
// The MIDI controller as the controller reads it: pots, buttons, liveness
// probes, reconnects and the unplugged alert.
#include <cstdint>

#include "nucleo/controlador/estado.h"

namespace controlador {

// The controller's ports were just opened.
void midi_conectado(Controlador& c);
void dados_midi(Controlador& c, uint8_t status, uint8_t dado1, uint8_t dado2);

// The housekeeping's three MIDI steps, in this order.
void sondar_midi(Controlador& c);
void acordar_thread_midi(Controlador& c);
void presenca_midi(Controlador& c);

}  // namespace controlador
