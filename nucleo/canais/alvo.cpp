#include "nucleo/canais/alvo.h"

namespace canais {

namespace {
constexpr std::string_view prefixo_app = "app:";
}

Alvo ler_alvo(std::string_view texto) {
  using T = Alvo::Tipo;
  if (texto == "nenhum") return {};
  if (texto == "master") return {T::master, {}};
  if (texto == "mic") return {T::mic, {}};
  if (texto == "foco") return {T::foco, {}};
  if (texto.starts_with(prefixo_app)) return alvo_app(std::string(texto.substr(prefixo_app.size())));
  return {T::outro, std::string(texto)};
}

std::string texto_alvo(const Alvo& a) {
  switch (a.tipo) {
    case Alvo::Tipo::nenhum:
      return "nenhum";
    case Alvo::Tipo::master:
      return "master";
    case Alvo::Tipo::mic:
      return "mic";
    case Alvo::Tipo::foco:
      return "foco";
    case Alvo::Tipo::app:
      return std::string(prefixo_app) + a.nome;
    case Alvo::Tipo::outro:
      return a.nome;
  }
  return a.nome;
}

}  // namespace canais
