#pragma once
// Services whose system may answer only later, or go away and come back:
// empty (no players, no ports) while it is not there, the real one from when
// it answers. The looking happens in the background (procura.h).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "nucleo/plataforma/midi.h"
#include "nucleo/plataforma/midia.h"
#include "plataforma/linux/x11.h"

namespace plataforma::nativo {

class NomesApps;

// The session bus's players, looked for until a bus answers and again after
// it went away. The manager the media thread takes once stays the same
// across every switch. The players' desktop entries are noted in `nomes`.
// While the bus's socket (soquete_sessao) is missing, no attempt is made.
std::shared_ptr<Midia> midia_mpris_procurada(std::shared_ptr<NomesApps> nomes = nullptr);

// The session bus's socket as sd-bus reaches it, when that is a path: the
// one `unix:path=` of `endereco` (DBUS_SESSION_BUS_ADDRESS), or with no
// address the runtime folder's `bus`. Empty for anything else (an abstract
// socket, TCP, a list of addresses), which only the back-off can look for.
std::filesystem::path soquete_sessao(const char* endereco, const char* pasta_execucao);

// The ports of the MIDI system `abrir` opens, from when it opens; not tried
// again while `dispositivo` (the sequencer's node), when named, is missing.
std::shared_ptr<PortasMidi> portas_midi_procuradas(std::function<std::shared_ptr<PortasMidi>()> abrir,
                                                   std::filesystem::path dispositivo = {});

// The windows and synthetic keys of the X display `tela`, from when it
// opens and again after it went away (`janelas` is also a FonteJanelas); the
// hot keys of the display only when it opens within `prazo` now, since a
// listener thread's keys stay with the connection it registered them on.
ServicosX11 x11_procurado(const std::string& tela, std::chrono::milliseconds prazo);

}  // namespace plataforma::nativo
