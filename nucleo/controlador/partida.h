#pragma once
// The controller's steps of start-up that come after it is assembled: the
// macros, the program's own identity, the equalizer link and its first
// write, the hot keys, the first notices and the first timed tasks.
#include <optional>
#include <string>

#include "nucleo/controlador/estado.h"

namespace controlador {

// macros.json of the data folder into the controller; each problem is one
// error-log line "[macro] " + text.
void carregar_macros(Controlador& c);
// The running program's full path (none when unknown): its lower-case file
// name, and its folder for the installer's fallback.
void identificar_programa(Controlador& c, const std::optional<std::string>& programa);
// With `eq_ligado_inicio` true (read, not removed) or the equalizer on, make
// sure Equalizer APO includes the program's file.
void restaurar_equalizador(Controlador& c);
// With the equalizer on and Equalizer APO usable, writes the file now.
void gravar_equalizador_inicial(Controlador& c);
// The main and widget hot keys, then each enabled macro's.
void registrar_atalhos_iniciais(Controlador& c);
// The welcome or new-version notice, and `ultima_versao` / `novidades`.
void avisos_iniciais(Controlador& c);
// Housekeeping, update checks, phone bridge and serial display, in order.
void tarefas_iniciais(Controlador& c);

}  // namespace controlador
