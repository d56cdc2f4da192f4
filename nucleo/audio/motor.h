#pragma once
// The audio engine: the program's only view of the audio system for volumes,
// mutes and peak levels. It caches the default endpoints and the sessions of
// the default output, and resolves a channel's target text to them, so that
// reads, writes and peaks cost a few calls on cached objects; only a rescan
// enumerates. Used on the UI thread only.
//
// The engine acts on resolved targets (`AlvoResolvido`): the controller
// turns a channel's target into one (controlador::resolver_alvo), so that
// what a kind stands for, the application in front included, is decided
// in one place and not here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nucleo/plataforma/sistema.h"

namespace audio {

// What a target reaches: the default output, the default input (writes also
// reach the separate communications input), every session of one
// application identity, or nothing.
struct AlvoResolvido {
  enum class Tipo : uint8_t { nada, saida, entrada, sessao };
  Tipo tipo = Tipo::nada;
  std::string identidade;  // sessao: the sessions' `nome`
  bool operator==(const AlvoResolvido&) const = default;
};
inline const AlvoResolvido alvo_nada{};
inline const AlvoResolvido alvo_saida{AlvoResolvido::Tipo::saida, {}};
inline const AlvoResolvido alvo_entrada{AlvoResolvido::Tipo::entrada, {}};
inline AlvoResolvido alvo_sessao(std::string identidade) {
  return {AlvoResolvido::Tipo::sessao, std::move(identidade)};
}

struct SessaoApp {
  std::string nome;  // application identity, "#sistema" for process id 0
  std::shared_ptr<plataforma::VolumeSimples> volume;
  uint32_t pid = 0;
  bool ativa = false;  // playing now, as the session's state says
};

struct MotorAudio {
  // Active sessions first, then the others; enumeration order within each.
  std::vector<SessaoApp> sessoes;
  std::vector<std::pair<std::string, std::shared_ptr<plataforma::Medidor>>> medidores;
  std::optional<std::string> id_saida, id_entrada, id_entrada_com;
  // identity -> executable first seen with it; only grows.
  std::unordered_map<std::string, std::string> caminhos;
  std::shared_ptr<plataforma::VolumeEndpoint> vol_saida, vol_entrada;
  std::shared_ptr<plataforma::Medidor> medidor_saida, medidor_entrada;
  std::shared_ptr<plataforma::GerenciadorSessoes> sessoes_saida;
  // Present only when the communications input is another device.
  std::shared_ptr<plataforma::VolumeEndpoint> vol_entrada_com;
  std::shared_ptr<plataforma::EnumeradorDispositivos> enumerador;

  // The services it reaches; empty fields until the first rescan.
  std::shared_ptr<plataforma::Audio> sistema_audio;
  std::shared_ptr<plataforma::Processos> processos;

  MotorAudio() = default;
  explicit MotorAudio(const plataforma::Sistema& s) : sistema_audio(s.audio), processos(s.processos) {}
};

// A mute read; desconhecido also means "leave it alone" for a write.
enum class Mudo : uint8_t { nao = 0, sim = 1, desconhecido = 2 };

void atualizar_sessoes(MotorAudio& m);
void atualizar_endpoints_padrao(MotorAudio& m, bool forcar);

std::optional<int> ler_volume_alvo(const MotorAudio& m, const AlvoResolvido& alvo);
Mudo ler_mudo_alvo(const MotorAudio& m, const AlvoResolvido& alvo);
bool alvo_disponivel(const MotorAudio& m, const AlvoResolvido& alvo);
// Whether one of the target's sessions plays now. The system sounds' session
// lasts with nothing playing, so for it available is not playing.
bool alvo_tocando(const MotorAudio& m, const AlvoResolvido& alvo);
float nivel_pico_alvo(const MotorAudio& m, const AlvoResolvido& alvo);

// Returns whether some object took the volume.
bool definir_volume_alvo(MotorAudio& m, const AlvoResolvido& alvo, float x, bool desmutar);
bool definir_volume_microfone(MotorAudio& m, float x, bool desmutar);
bool definir_volume_sessoes(MotorAudio& m, const std::string& nome, float x);
// What was muted or unmuted: "mic", "master" or the application's identity.
std::optional<std::string> definir_mudo_alvo(MotorAudio& m, const AlvoResolvido& alvo, bool mudo);
void definir_mudo_sessoes(MotorAudio& m, const std::string& nome, bool mudo);

struct LeituraEndpoint {
  Mudo mudo = Mudo::desconhecido;
  float escalar = 0.0f;
};
LeituraEndpoint ler_endpoint(const MotorAudio& m, bool entrada);
// Mudo::desconhecido leaves the mute alone. True when there was an endpoint to act on.
bool definir_endpoint(MotorAudio& m, bool entrada, bool com_volume, float x, Mudo mudo);

struct VolumeEMudo {
  int volume = 0;  // 0..127, meaningless when mudo is desconhecido
  Mudo mudo = Mudo::desconhecido;
};
VolumeEMudo ler_volume_endpoint(const std::shared_ptr<plataforma::VolumeEndpoint>& e);
std::optional<float> nivel_db_endpoint(const std::shared_ptr<plataforma::VolumeEndpoint>& e);
// The phone's per-process commands: enumerates the manager's sessions.
bool aplicar_sessoes_processo(const std::shared_ptr<plataforma::GerenciadorSessoes>& g, plataforma::Processos& p,
                              uint32_t pid, bool com_volume, float x, Mudo mudo);
// The application identity of a session of process `pid` (not 0): its
// executable's identity, followed by "/" and the id of the program it names
// for itself when that is not its executable's; none when the executable
// cannot be read.
std::optional<std::string> identidade_sessao(plataforma::Processos& p, uint32_t pid,
                                             const std::optional<plataforma::ControleSessao::AppPropria>& propria);
std::shared_ptr<plataforma::EnumeradorDispositivos> criar_enumerador(plataforma::Audio& a);
// The endpoint id in UTF-8; absent when unreadable or not valid UTF-16.
std::optional<std::string> id_dispositivo(plataforma::Dispositivo& d);

// round(s x 127) in single precision, halves away from zero, within 0..127.
int escalar_para_127(float s);

}  // namespace audio
