#pragma once
// Which endpoints are the defaults and what they are called, the active
// endpoints of a direction, making one the default of every role, and the
// listen-to-this-device switch of the default microphone. Nothing is cached:
// each call makes its own enumerator or policy object.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/sistema.h"

namespace audio {

// Directions: 0 output, 1 input.
struct DispositivoPadrao {
  std::string id;
  std::optional<std::string> nome;
};

struct EntradaDispositivo {
  std::string id;
  std::string nome;  // the friendly name, or the id when there is none
  friend bool operator==(const EntradaDispositivo&, const EntradaDispositivo&) = default;
};

std::optional<DispositivoPadrao> dispositivo_padrao(plataforma::Audio& a, int fluxo);
std::optional<std::string> nome_dispositivo(plataforma::Dispositivo& d);
// Sorted by the lower-case name (bytes), stable.
std::vector<EntradaDispositivo> listar_dispositivos(plataforma::Audio& a, int fluxo);
// True only when all three roles took it.
bool definir_dispositivo_padrao(plataforma::PoliticaAudio& p, const std::string& id);
std::shared_ptr<plataforma::PolicyConfig> criar_policy_config(plataforma::PoliticaAudio& p);

// Listening to the microphone through the output.
enum class Ouvir : uint8_t { desligado = 0, ligado = 1, desconhecido = 2 };
bool definir_ouvir_microfone(plataforma::Audio& a, plataforma::PoliticaAudio& p, bool ligar);
Ouvir ler_ouvir_microfone(plataforma::Audio& a, plataforma::PoliticaAudio& p);

// What the controller keeps for listening, and what a toggle asks of it.
struct EstadoOuvir {
  Ouvir estado = Ouvir::desconhecido;  // ouvir_mic
  bool nosso = false;                  // ouvir_mic_nosso: the program switched it on
};
struct ResultadoOuvir {
  bool recusado = false;  // push the "listening refused" UI event
  bool alterado = false;  // set the changed flag
};
// The controller's toggle: on unless it reads on; logs and reports a refusal.
ResultadoOuvir alternar_ouvir_microfone(const plataforma::Sistema& s, EstadoOuvir& e);
// Switches off only listening that the program itself switched on.
ResultadoOuvir desligar_ouvir_microfone(const plataforma::Sistema& s, EstadoOuvir& e);

}  // namespace audio
