#pragma once
// Media commands for a volume channel's application: through its media
// session when it has one, else as a window message to its player window,
// else as a media key.
#include <optional>
#include <string>

#include "nucleo/midia/estado.h"
#include "nucleo/plataforma/sistema.h"

namespace midia {

// The lower-case file name of the executable owning a window.
std::optional<std::string> nome_exe_janela(plataforma::Janelas& janelas, plataforma::Janela j);
// The window's application identity, compared with channel identities.
std::string identidade_janela(plataforma::Janelas& janelas, plataforma::Janela j);

// A window that can take a player's command: visible, titled, of that identity.
bool visitar_janela_player(plataforma::Janelas& janelas, plataforma::Janela j, const std::string& exe);
void comando_por_janela(const plataforma::Sistema& sistema, const std::string& exe, const std::string& nome);
// `app`: the session found by sessao_do_app for `exe`, when any.
void executar_comando(const plataforma::Sistema& sistema, const EmissorMidia& comandos, const std::string& nome,
                      const std::string& exe, const std::optional<std::string>& app);

}  // namespace midia
