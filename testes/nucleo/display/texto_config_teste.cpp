/*
 * Feeds a JSON section through the config text lookup, which trims and upper-cases values and
 * falls back for a missing key, then tests the result as a COM port name.
 */
#include <gtest/gtest.h>

#include "nucleo/display/estado.h"

namespace {

TEST(ConfigDisplay, TextoDaPortaEPadraoCom) {
  const auto secao = json::Valor::parse(R"({"porta":" com7 ","n":12,"lista":["a"],"ss":"straße\u2003"})");
  struct Caso {
    const char* chave;
    std::string texto;
    bool com;
  };
  const Caso casos[] = {
      {"porta", "COM7", true},  {"n", "12", false},       {"lista", "[\"A\"]", false},
      {"ss", "STRASSE", false}, {"falta", "auto", false},
  };
  for (const auto& c : casos) {
    const auto t = display::texto_config(secao, c.chave, "auto");
    EXPECT_EQ(t, c.texto) << c.chave;
    EXPECT_EQ(display::regex_porta_com(t), c.com) << c.chave;
  }
  for (const char* t : {"COM1", "COM999"}) EXPECT_TRUE(display::regex_porta_com(t)) << t;
  // The whole string must match, case-sensitively, with one to three ASCII digits.
  for (const char* t : {"COM1234", "com1", "COM", " COM1", "COM1 ", "COM\u0663", "XCOM1"})
    EXPECT_FALSE(display::regex_porta_com(t)) << t;
}

}  // namespace
