#pragma once
// A channel's target, read once from the text the config stores: "master"
// (default output), "mic" (default input), "foco" (the application in front),
// "app:#sistema" (the system sounds), "app:" + identity, "nenhum". Any other
// text is kept as read, so that it is written back unchanged, and resolves
// to nothing. Text lives only at the edges (configuration, macros, phone):
// everywhere else a target is its kind, and what a kind means is in
// `dados_tipo`.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace canais {

struct Alvo {
  enum class Tipo : uint8_t { nenhum, master, mic, foco, sistema, app, outro };
  Tipo tipo = Tipo::nenhum;
  std::string nome;  // app: the identity after "app:"; outro: the whole text
  bool operator==(const Alvo&) const = default;
};

// What a kind is, in one place.
struct DadosTipo {
  // The stored text; for app, the prefix before the identity; for outro,
  // none (its text is its own).
  std::string_view texto;
  // The name shown; for app and outro, none (the application's name, the
  // text itself).
  std::string_view rotulo;
  std::string_view glifo;            // the channel row's icon-font glyph
  std::string_view glifo_mostrador;  // the overlay's glyph; none for app: the executable's icon
  bool legivel;                      // its volume and mute can be read
  bool em_macro;                     // a macro's volume step may name it
};
const DadosTipo& dados_tipo(Alvo::Tipo t);
// The kinds with a text of their own, in the order the application chooser
// offers them.
std::span<const Alvo::Tipo> tipos_fixos();

// The identity of the sessions a kind reaches by itself: app its own,
// sistema "#sistema"; none for the others.
std::optional<std::string> identidade(const Alvo& a);

Alvo ler_alvo(std::string_view texto);
std::string texto_alvo(const Alvo& a);
// "#sistema" gives the system sounds.
Alvo alvo_app(std::string identidade);

inline constexpr std::string_view identidade_sistema = "#sistema";

}  // namespace canais
