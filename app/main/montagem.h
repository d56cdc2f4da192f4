#pragma once
// The pieces of start-up around the controller: its engines with the media
// thread running, and the window state's first contents.
#include <functional>

#include "app/vinculo/estado_tela.h"
#include "nucleo/controlador/estado.h"

namespace app::main {

// The engines of start-up with the media-session thread running: its shared
// record and command channel become the controller's `midia`. The thread is
// let go; a refused thread leaves the snapshots empty.
controlador::Motores motores_com_midia(const plataforma::Sistema& sistema, std::function<void()> acordar);

// The window state before any theme: the root and appearance, the
// microphone's compact 220 x 50 meter and the spectrum capture.
void preparar_tela(vinculo::EstadoTela& t, janela::Raiz* raiz, janela::Aparencia* aparencia,
                   const plataforma::Sistema& s);

}  // namespace app::main
