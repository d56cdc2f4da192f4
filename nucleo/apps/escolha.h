#pragma once
// The list of what a channel can control, grouped: open applications, the
// fixed system targets, the user's programs in the background, and chosen
// applications that are no longer running. Building it rescans the engine
// and records each application's friendly name and path in the
// configuration.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/apps/nomes.h"
#include "nucleo/audio/motor.h"
#include "nucleo/json/valores.h"
#include "nucleo/plataforma/sistema.h"

namespace apps {

struct EntradaAlvo {
  std::optional<std::string> valor;  // absent for a group header
  std::string rotulo;
  friend bool operator==(const EntradaAlvo&, const EntradaAlvo&) = default;
};

struct ListaAlvos {
  std::vector<EntradaAlvo> entradas;
  bool config_alterada = false;  // `nomes` or `caminhos` changed: save once
};

// `alvos` are the four fixed channels' targets; `nomes` and `caminhos` are
// the configuration's maps of MapasApps, which the listing fills in.
ListaAlvos listar_alvos_canal(const plataforma::Sistema& s, audio::MotorAudio& motor, json::Valor& nomes,
                              json::Valor& caminhos, const std::array<std::string, 4>& alvos, CacheDescricoes& cache);

}  // namespace apps
