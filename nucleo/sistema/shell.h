#pragma once
// The shell helpers the window handlers use: performing a verb on a file,
// and choosing the work area that windows are placed in.
#include <optional>
#include <string>

#include "nucleo/plataforma/janelas.h"
#include "nucleo/plataforma/shell.h"

namespace sistema {

// The shell's verb on the file ("open", "runas", or "" for the default
// verb); true when the shell reports success (a result above 32). No shell
// service is a failure.
bool executar_shell(plataforma::Shell* shell, const std::string& verbo, const std::string& arquivo,
                    const std::optional<std::string>& parametros, const std::optional<std::string>& pasta, int mostrar);

// The work area: the foreground window's monitor's when it is known and not
// empty, else the primary monitor's, else the whole screen.
plataforma::Retangulo escolher_area_de_trabalho(const std::optional<plataforma::Retangulo>& monitor_da_frente,
                                                const std::optional<plataforma::Retangulo>& primario,
                                                const plataforma::Retangulo& tela);

}  // namespace sistema
