#pragma once
// The audio services over a PulseAudio server (PulseAudio itself or
// PipeWire's pipewire-pulse): sinks and sources as endpoints, sink inputs as
// sessions, peak-detect record streams as meters, monitors for loopback
// capture, module-loopback for listening, a playback stream for sounds.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/plataforma/audio.h"
#include "nucleo/plataforma/captura.h"
#include "nucleo/plataforma/politica_audio.h"
#include "nucleo/plataforma/som.h"

namespace plataforma::nativo {

class NomesApps;

struct OpcoesPulse {
  // A server address ("unix:/path"); none: the library's own lookup
  // (PULSE_SERVER, client.conf, the user's runtime folder). Never autospawns.
  std::optional<std::string> servidor;
  // Every request waits at most this long; a request that times out drops
  // the connection, so a hung server costs one wait and not one per call.
  std::chrono::milliseconds prazo_chamada{500};
  std::chrono::milliseconds prazo_conexao{1000};
  // A missing or lost server is looked for again after this long, and twice
  // as long after each attempt that fails, up to 30 s.
  std::chrono::milliseconds intervalo_reconexao{1000};
  // A meter's peak stream no one has read for this long closes; the next
  // read opens it again. Longer than the slowest reader's period (a phone
  // asks for its state every 3 s), so that a reader at its own pace finds
  // the stream still open with a current value.
  std::chrono::milliseconds ocioso_medidor{5000};
  // Where the sessions' enumeration leaves what streams say of their
  // programs (names, icons); none: nowhere.
  std::shared_ptr<NomesApps> nomes;
};

struct ServicosPulse {
  std::shared_ptr<Audio> audio;
  std::shared_ptr<PoliticaAudio> politica;
  std::shared_ptr<Captura> captura;
  std::shared_ptr<Som> som;
  std::string servidor;  // "<name> <version>" of the server that answered
};

// The services when a server answers now; none otherwise.
std::optional<ServicosPulse> criar_servicos_pulse(const OpcoesPulse& opcoes = {});
// The services whether or not a server answers yet: without one they have
// no devices, and the server is looked for in the background and used from
// when it answers (`servidor` stays empty).
ServicosPulse procurar_servicos_pulse(const OpcoesPulse& opcoes = {});

}  // namespace plataforma::nativo
