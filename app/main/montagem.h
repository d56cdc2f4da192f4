#pragma once
// The controller-side steps of start-up that come after the controller is
// assembled: the macros, the program's own identity, the equalizer link and
// its first write, the hot keys, and the window state's first contents.
#include <functional>
#include <optional>
#include <string>

#include "app/vinculo/estado_tela.h"
#include "nucleo/controlador/estado.h"

namespace app::main {

// The engines of start-up with the media-session thread running: its shared
// record and command channel become the controller's `midia`. The thread is
// let go; a refused thread leaves the snapshots empty.
controlador::Motores motores_com_midia(const plataforma::Sistema& sistema, std::function<void()> acordar);

// macros.json of the data folder into the controller; each problem is one
// error-log line "[macro] " + text.
void carregar_macros(controlador::Controlador& c);
// The running program's full path (none when unknown): its lower-case file
// name, and its folder for the installer's fallback.
void identificar_programa(controlador::Controlador& c, const std::optional<std::string>& programa);
// With `eq_ligado_inicio` true (read, not removed) or the equalizer on, make
// sure Equalizer APO includes the program's file.
void restaurar_equalizador(controlador::Controlador& c);
// With the equalizer on and Equalizer APO usable, writes the file now.
void gravar_equalizador_inicial(controlador::Controlador& c);
// The main and widget hot keys, then each enabled macro's.
void registrar_atalhos_iniciais(controlador::Controlador& c);

// The window state before any theme: the root and appearance, the
// microphone's compact 220 x 50 meter and the spectrum capture.
void preparar_tela(vinculo::EstadoTela& t, janela::Raiz* raiz, janela::Aparencia* aparencia,
                   const plataforma::Sistema& s);

}  // namespace app::main
