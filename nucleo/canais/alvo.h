#pragma once
// A channel's target, read once from the text the config stores: "master"
// (default output), "mic" (default input), "foco" (the application in front),
// "app:" + identity, "nenhum". Any other text is kept as read, so that it is
// written back unchanged, and resolves to nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace canais {

struct Alvo {
  enum class Tipo : uint8_t { nenhum, master, mic, foco, app, outro };
  Tipo tipo = Tipo::nenhum;
  std::string nome;  // app: the identity after "app:"; outro: the whole text
  bool operator==(const Alvo&) const = default;
};

Alvo ler_alvo(std::string_view texto);
std::string texto_alvo(const Alvo& a);
inline Alvo alvo_app(std::string identidade) { return {Alvo::Tipo::app, std::move(identidade)}; }

}  // namespace canais
