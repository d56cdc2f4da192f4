#pragma once
// One step of the controller, run by the main tick on the UI thread: the due
// timer tasks in list order, then the MIDI queue, then the controller's
// channel, then the batched volume writes of the fixed channels. It never
// waits and does nothing once the shutdown has run.
#include "nucleo/controlador/estado.h"

namespace controlador {

void tique(Controlador& c);

// The housekeeping task, every 2 s.
void manutencao(Controlador& c);

// Whether the window now shows the media position (its page, while shown):
// the main step says so each time it runs.
void janela_mostra_posicao(Controlador& c, bool mostra);

}  // namespace controlador
