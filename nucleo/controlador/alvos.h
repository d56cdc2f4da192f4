#pragma once
// What the audio engine acts on for a channel's target, decided here and
// nowhere else: each kind resolves to the default output, the default
// input, the sessions of one application, or nothing. The engine and the
// overlay take what this resolved and never look at a target's kind.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/audio/motor.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/plataforma/processos.h"

namespace controlador {

// The application in front, as the engine's sessions name it: where the
// system tells a process's parent, the window's process, else the nearest of
// its parents, that has a session gives that session's identity (a program
// whose window and sound come from different processes); otherwise the
// identity of the window's executable. None without a window in front or
// when its executable cannot be read.
std::optional<std::string> app_em_foco(plataforma::Processos& p, const std::vector<audio::SessaoApp>& sessoes);
std::optional<std::string> app_em_foco(const Controlador& c);

// "foco" stands for the application `foco` names; with none it reaches
// nothing.
audio::AlvoResolvido resolver_com_foco(const canais::Alvo& a, const std::optional<std::string>& foco);
// "foco" stands for `foco` when the caller holds it (a mute is undone on the
// application it was made on), else for the application in front now, which
// is looked up for that kind only.
audio::AlvoResolvido resolver_alvo(const Controlador& c, const canais::Alvo& a,
                                   const std::optional<std::string>& foco = std::nullopt);
// For reading a volume or a mute: a kind whose volume cannot be read
// (canais::dados_tipo) reaches nothing.
audio::AlvoResolvido resolver_leitura(const canais::Alvo& a);
// Whether the target has something to act on now; "foco" always has.
bool alvo_disponivel(const Controlador& c, const canais::Alvo& a);

}  // namespace controlador
