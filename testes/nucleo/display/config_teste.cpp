/*
 * Pins down how display settings are cleaned: whatever the input, the result is a complete object
 * in which unusable members hold their defaults and unknown ones are gone. Each case is parsed,
 * normalized and compared as compact text with the defaults plus the expected differences.
 */
#include <gtest/gtest.h>

#include "nucleo/display/estado.h"
#include "nucleo/json/escrita.h"

namespace {

using json::Valor;

TEST(ConfigDisplay, Padrao) {
  EXPECT_EQ(
      json::compacto(display::config_padrao()),
      R"({"apagar":0,"brilho":100,"foco":3,"girar":false,"ligado":false,"porta":"auto","tela":"auto","ultima":""})");
}

TEST(ConfigDisplay, Normalizar) {
  struct Caso {
    const char* entrada;
    const char* diferente;  // the members that differ from the defaults
  };
  // Numbers lose their fraction and are then brought into range: 12.9 becomes 12, 31 seconds of
  // `foco` becomes 30, and 9.99 for `brilho` ends at 10. A value of the wrong type is not
  // converted, so 1 does not turn `girar` on.
  const Caso casos[] = {
      {"null", "{}"},
      {"[1]", "{}"},
      {R"("COM3")", "{}"},
      {R"({"porta": " com12\t", "ultima": "COM3"})", R"({"porta":"COM12","ultima":"COM3"})"},
      // Anything but a COM port name, trimmed and upper-cased, is dropped.
      {R"({"porta": "COM1234", "ultima": "/dev/ttyUSB0"})", "{}"},
      {R"({"porta": "COM 3", "ultima": "xCOM3"})", "{}"},
      {R"({"porta": "\u00a0com5\u2003"})", R"({"porta":"COM5"})"},
      {R"({"porta": "COM\u0663"})", "{}"},  // digits are ASCII
      {R"({"porta": 7, "ultima": null})", "{}"},
      {R"({"ligado": true, "girar": 1})", R"({"ligado":true})"},
      {R"({"ligado": "true", "girar": true})", R"({"girar":true})"},
      {R"({"tela": "midia"})", R"({"tela":"midia"})"},
      {R"({"tela": "volumes"})", R"({"tela":"volumes"})"},
      {R"({"tela": "Midia"})", "{}"},
      {R"({"foco": 12.9, "apagar": 240, "brilho": 55})", R"({"apagar":240,"brilho":55,"foco":12})"},
      {R"({"foco": 31, "apagar": 1e9, "brilho": 9.99})", R"({"apagar":240,"brilho":10,"foco":30})"},
      {R"({"foco": -4, "apagar": -0.5, "brilho": -100})", R"({"apagar":0,"brilho":10,"foco":0})"},
      {R"({"foco": "5", "apagar": null, "brilho": [1]})", "{}"},
      {R"({"extra": 1, "foco": 3})", "{}"},
  };
  for (const auto& caso : casos) {
    Valor esperado = display::config_padrao();
    esperado.update(Valor::parse(caso.diferente));
    const auto r = display::normalizar_config(Valor::parse(caso.entrada));
    EXPECT_EQ(json::compacto(r), json::compacto(esperado)) << caso.entrada;
    // Compact text looks the same for signed and unsigned integers, so the stored type needs its
    // own check.
    for (const char* numero : {"foco", "apagar", "brilho"}) EXPECT_TRUE(r[numero].is_number_unsigned()) << caso.entrada;
  }
}

}  // namespace
