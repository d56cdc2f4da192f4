#pragma once
#include <string>

#include "plataforma/ambiente.h"

namespace config {

// The folder "PRAVEX" inside APPDATA, or the relative folder "PRAVEX" when
// APPDATA is not set. Creates nothing.
std::string pasta_dados(const plataforma::Ambiente& ambiente);

}  // namespace config
