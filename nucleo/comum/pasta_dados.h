#pragma once
// The program's data folder. It sits below every module that keeps a file
// there (settings, the error log, the widget's documents), so that the log
// can find it without depending on the settings.
#include <string>

#include "nucleo/comum/caminho.h"
#include "nucleo/plataforma/ambiente.h"

namespace comum {

// The folder "PRAVEX" inside APPDATA, or the relative folder "PRAVEX" when
// APPDATA is not set. Creates nothing.
inline std::string pasta_dados(const plataforma::Ambiente& ambiente) {
  const auto base = ambiente.obter("APPDATA");
  if (!base) return "PRAVEX";
  return caminho::juntar(*base, "PRAVEX");
}

}  // namespace comum
