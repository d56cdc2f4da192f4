#include "config/pasta.h"

#include "comum/caminho.h"

namespace config {

std::string pasta_dados(const plataforma::Ambiente& ambiente) {
  const auto base = ambiente.obter("APPDATA");
  if (!base) return "PRAVEX";
  return caminho::juntar(*base, "PRAVEX");
}

}  // namespace config
