#include <gtest/gtest.h>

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
      {"app:#sistema", Tipo::app, "#sistema"},
      {"app:", Tipo::app, ""},
      {"app:app:x", Tipo::app, "app:x"},
      {"Master", Tipo::outro, "Master"},
      {"app", Tipo::outro, "app"},
      {"", Tipo::outro, ""},
      {" mic", Tipo::outro, " mic"},
  };
  for (const auto& caso : casos) {
    const Alvo a = canais::ler_alvo(caso.texto);
    EXPECT_EQ(a.tipo, caso.tipo) << caso.texto;
    EXPECT_EQ(a.nome, caso.nome) << caso.texto;
    EXPECT_EQ(canais::texto_alvo(a), caso.texto);
  }
}

TEST(Alvo, PadraoENenhum) {
  EXPECT_EQ(Alvo{}, canais::ler_alvo("nenhum"));
  EXPECT_EQ(canais::texto_alvo(canais::alvo_app("discord.exe")), "app:discord.exe");
  EXPECT_NE(canais::ler_alvo(""), Alvo{});
}

}  // namespace
