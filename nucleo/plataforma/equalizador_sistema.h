#pragma once
// The system's own equalizer, where the platform has one: it takes the state
// the equalizer file would carry (switch, profile, preamp and the seven
// filters) and applies it to the sound of the default output. Without one
// (null in Sistema) the equalizer goes to Equalizer APO's file.
#include <string>
#include <vector>

namespace plataforma {

struct FiltroEq {
  std::string tipo;  // "LSC" low shelf, "PK" peaking, "HSC" high shelf
  double freq = 0;   // Hz
  double ganho = 0;  // dB
  double q = 0;
  bool operator==(const FiltroEq&) const = default;
};

struct EstadoEqSistema {
  bool ligado = false;
  std::string perfil;             // the profile the gains match, or empty
  double preamp = 0;              // dB, never above 0
  std::vector<FiltroEq> filtros;  // in band order
  bool operator==(const EstadoEqSistema&) const = default;
};

class EqualizadorSistema {
 public:
  virtual ~EqualizadorSistema() = default;
  // Whether the system's equalizer answers now (its "installed" state).
  virtual bool disponivel() = 0;
  // Applies the state, live where the equalizer already runs; false when it
  // could not be applied.
  virtual bool aplicar(const EstadoEqSistema& estado) = 0;
};

}  // namespace plataforma
