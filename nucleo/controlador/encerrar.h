#pragma once
// The controller's shutdown: devices and listeners stop, what the program
// muted is unmuted, the MIDI ports close, a pending equalizer change is
// written and config.json is saved. A second call does nothing.
#include "nucleo/controlador/estado.h"

namespace controlador {

void encerrar(Controlador& c);

}  // namespace controlador
