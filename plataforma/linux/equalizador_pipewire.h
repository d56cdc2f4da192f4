#pragma once
// The system equalizer on Linux: a virtual sink and its playback, two
// streams of the program's own PipeWire connection with the filters between
// them (equalizador_dsp.h), so that its nodes end with the program.
#include <memory>
#include <string_view>

#include "nucleo/plataforma/equalizador_sistema.h"

namespace plataforma::nativo {

// The chain's two nodes: the virtual sink the default output's streams are
// moved to (those the user sent to a device of their choice stay there), and
// its playback into the real default output, which follows the default. The sound
// server's device and session lists leave them out by these names.
inline constexpr std::string_view no_eq = "pravex_eq";
inline constexpr std::string_view no_saida_eq = "pravex_eq_saida";
inline constexpr std::string_view descricao_eq = "PRAVEX Equalizador";

// Never null: while PipeWire does not answer it is unavailable and looks for
// it again when its socket appears (and, less and less often, on a timer);
// the last state it was given is applied when it answers.
std::shared_ptr<EqualizadorSistema> criar_equalizador_pipewire();

}  // namespace plataforma::nativo
