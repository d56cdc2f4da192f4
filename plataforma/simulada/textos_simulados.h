#pragma once
// The simulated machine is a Windows one: its texts name Windows and
// Equalizer APO.
#include <memory>

#include "nucleo/plataforma/textos.h"

namespace plataforma::simulada {

std::shared_ptr<const TextosSistema> textos_simulados();

}  // namespace plataforma::simulada
