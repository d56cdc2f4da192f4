/*
 * Turns stored target text into a kind plus a name and back, with one constant record per kind
 * supplying its text, label, glyphs and flags. Reading tries the fixed texts, then the app prefix,
 * and otherwise keeps the whole text, so a target that was read is written back as the same text.
 */
#include "nucleo/canais/alvo.h"

namespace canais {

namespace {

constexpr std::string_view prefixo_app = "app:";

// Segoe MDL2 Assets: U+E767 volume, U+E720 microphone, U+E71D focus,
// U+E711 none, U+E8D6 an application.
constexpr std::string_view glifo_volume = "\uE767";
constexpr std::string_view glifo_microfone = "\uE720";
constexpr std::string_view glifo_foco = "\uE71D";
constexpr std::string_view glifo_nenhum = "\uE711";
constexpr std::string_view glifo_app = "\uE8D6";

constexpr DadosTipo nenhum{"nenhum", "Nenhum", glifo_nenhum, glifo_nenhum, false, false};
constexpr DadosTipo master{"master", "Volume geral", glifo_volume, glifo_volume, true, true};
constexpr DadosTipo mic{"mic", "Microfone", glifo_microfone, glifo_microfone, true, true};
constexpr DadosTipo foco{"foco", "App em foco", glifo_foco, glifo_foco, false, false};
constexpr DadosTipo sistema{"app:#sistema", "Sons do sistema", glifo_app, glifo_volume, true, true};
constexpr DadosTipo app{prefixo_app, {}, glifo_app, {}, true, true};
constexpr DadosTipo outro{{}, {}, glifo_app, glifo_volume, false, false};

// Holds just the kinds whose table text is complete. The app record has only a prefix and outro
// has no text, so an equality test could not recognise them.
constexpr Alvo::Tipo com_texto_fixo[] = {Alvo::Tipo::master, Alvo::Tipo::mic, Alvo::Tipo::foco, Alvo::Tipo::sistema,
                                         Alvo::Tipo::nenhum};

}  // namespace

const DadosTipo& dados_tipo(Alvo::Tipo t) {
  switch (t) {
    case Alvo::Tipo::nenhum:
      return nenhum;
    case Alvo::Tipo::master:
      return master;
    case Alvo::Tipo::mic:
      return mic;
    case Alvo::Tipo::foco:
      return foco;
    case Alvo::Tipo::sistema:
      return sistema;
    case Alvo::Tipo::app:
      return app;
    case Alvo::Tipo::outro:
      return outro;
  }
  // Reached only by a value outside the enumerators; outro is neither readable nor usable in a
  // macro.
  return outro;
}

std::span<const Alvo::Tipo> tipos_fixos() { return com_texto_fixo; }

std::optional<std::string> identidade(const Alvo& a) {
  switch (a.tipo) {
    case Alvo::Tipo::app:
      return a.nome;
    case Alvo::Tipo::sistema:
      return std::string(identidade_sistema);
    case Alvo::Tipo::nenhum:
    case Alvo::Tipo::master:
    case Alvo::Tipo::mic:
    case Alvo::Tipo::foco:
    case Alvo::Tipo::outro:
      return std::nullopt;
  }
  return std::nullopt;
}

Alvo alvo_app(std::string id) {
  // Gives the same result as reading "app:#sistema". Equality compares kind and name, so the
  // system sounds must not also exist as an app named "#sistema".
  if (id == identidade_sistema) return {Alvo::Tipo::sistema, {}};
  return {Alvo::Tipo::app, std::move(id)};
}

Alvo ler_alvo(std::string_view texto) {
  // Must come before the prefix test: "app:#sistema" also starts with "app:" and would otherwise
  // be read as an ordinary app.
  for (const auto t : com_texto_fixo)
    if (texto == dados_tipo(t).texto) return {t, {}};
  // "app:x" gives the name "x"; "app:" alone is still an app, with an empty name.
  if (texto.starts_with(prefixo_app)) return {Alvo::Tipo::app, std::string(texto.substr(prefixo_app.size()))};
  return {Alvo::Tipo::outro, std::string(texto)};
}

std::string texto_alvo(const Alvo& a) {
  switch (a.tipo) {
    case Alvo::Tipo::app:
      return std::string(prefixo_app) + a.nome;
    case Alvo::Tipo::outro:
      return a.nome;
    case Alvo::Tipo::nenhum:
    case Alvo::Tipo::master:
    case Alvo::Tipo::mic:
    case Alvo::Tipo::foco:
    case Alvo::Tipo::sistema:
      return std::string(dados_tipo(a.tipo).texto);
  }
  return a.nome;
}

}  // namespace canais
