/*
 * Checks how a channel's target is converted between its stored text and the typed Alvo, and which
 * fixed data and identity go with each type. The tables run both ways, from text to target and
 * back, so a saved configuration survives being read and written unchanged. Equality between
 * targets matters throughout: one target must have a single representation.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "nucleo/canais/alvo.h"

namespace {

using canais::Alvo;
using Tipo = canais::Alvo::Tipo;

TEST(Alvo, LidoUmaVezEDeVoltaAoMesmoTexto) {
  // Unknown texts (a different case, a bare prefix's look-alike, the empty
  // text of a missing extra) are neither "nenhum" nor an application, and
  // are written back exactly as they were read.
  const struct {
    const char* texto;
    Tipo tipo;
    const char* nome;
  } casos[] = {
      {"master", Tipo::master, ""},
      {"mic", Tipo::mic, ""},
      {"foco", Tipo::foco, ""},
      {"nenhum", Tipo::nenhum, ""},
      {"app:spotify.exe", Tipo::app, "spotify.exe"},
      {"app:#sistema", Tipo::sistema, ""},
      {"app:", Tipo::app, ""},
      {"app:app:x", Tipo::app, "app:x"},
      {"Master", Tipo::outro, "Master"},
      {"app", Tipo::outro, "app"},
      {"", Tipo::outro, ""},
      {" mic", Tipo::outro, " mic"},
  };
  // Only the first "app:" is stripped, so "app:app:x" names the application "app:x".
  // "app:#sistema" becomes its own type with an empty name, and texts that match nothing keep
  // their whole text as the name.
  for (const auto& caso : casos) {
    const Alvo a = canais::ler_alvo(caso.texto);
    EXPECT_EQ(a.tipo, caso.tipo) << caso.texto;
    EXPECT_EQ(a.nome, caso.nome) << caso.texto;
    EXPECT_EQ(canais::texto_alvo(a), caso.texto);
  }
}

TEST(Alvo, CadaTipoTemRotuloGlifoEIdentidade) {
  const struct {
    Alvo alvo;
    const char* texto;
    const char* rotulo;
    const char* glifo;
    const char* glifo_mostrador;
    // Only applications and the system sounds have one; the other types give nullopt.
    std::optional<std::string> identidade;
    bool legivel;
    bool em_macro;
  } casos[] = {
      {{Tipo::nenhum, ""}, "nenhum", "Nenhum", "\uE711", "\uE711", std::nullopt, false, false},
      {{Tipo::master, ""}, "master", "Volume geral", "\uE767", "\uE767", std::nullopt, true, true},
      {{Tipo::mic, ""}, "mic", "Microfone", "\uE720", "\uE720", std::nullopt, true, true},
      {{Tipo::foco, ""}, "foco", "App em foco", "\uE71D", "\uE71D", std::nullopt, false, false},
      {{Tipo::sistema, ""}, "app:#sistema", "Sons do sistema", "\uE8D6", "\uE767", "#sistema", true, true},
      {canais::alvo_app("vlc.exe"), "app:vlc.exe", "", "\uE8D6", "", "vlc.exe", true, true},
      {{Tipo::outro, "xyz"}, "xyz", "", "\uE8D6", "\uE767", std::nullopt, false, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    // The data depends on the type alone, so an application's row has an empty label: its name is
    // not in the table.
    const auto& d = canais::dados_tipo(caso.alvo.tipo);
    EXPECT_EQ(d.rotulo, caso.rotulo);
    EXPECT_EQ(d.glifo, caso.glifo);
    EXPECT_EQ(d.glifo_mostrador, caso.glifo_mostrador);
    EXPECT_EQ(d.legivel, caso.legivel);
    EXPECT_EQ(d.em_macro, caso.em_macro);
    EXPECT_EQ(canais::identidade(caso.alvo), caso.identidade);
    EXPECT_EQ(canais::texto_alvo(caso.alvo), caso.texto);
    // The reverse trip, from text to an equal target.
    EXPECT_EQ(canais::ler_alvo(caso.texto), caso.alvo);
  }
  // The system sounds named as an application are the system sounds.
  EXPECT_EQ(canais::alvo_app("#sistema"), canais::ler_alvo("app:#sistema"));
}

TEST(Alvo, PadraoENenhum) {
  EXPECT_EQ(Alvo{}, canais::ler_alvo("nenhum"));
  EXPECT_EQ(canais::texto_alvo(canais::alvo_app("discord.exe")), "app:discord.exe");
  // An empty text is an unknown target, not the default one.
  EXPECT_NE(canais::ler_alvo(""), Alvo{});
}

}  // namespace
