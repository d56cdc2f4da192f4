/*
 * Covers the arithmetic of an equaliser band column: the gain label, the conversion between
 * pointer position and gain in both directions, the placement of the profile buttons and the
 * status variant.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/ui/coluna_banda.h"

namespace {

namespace b = ui::coluna_banda;

TEST(ColunaBanda, TextoDoValor) {
  struct Caso {
    double ganho;
    const char* texto;
  };
  // Rounding to one decimal comes before the sign is settled: -0.05 gives "-0,1 dB", but -0.04
  // rounds to zero and loses its minus.
  const Caso casos[] = {
      {-3.5, "-3,5 dB"},        {12, "12,0 dB"},  {0, "0,0 dB"},      {-12, "-12,0 dB"}, {0.5, "0,5 dB"},
      {-0.5, "-0,5 dB"},        {1.96, "2,0 dB"}, {-0.05, "-0,1 dB"}, {-0.04, "0,0 dB"}, {9.95, "10,0 dB"},
      {std::nan(""), "0,0 dB"},
  };
  for (const auto& c : casos) EXPECT_EQ(b::texto_valor(c.ganho), c.texto) << c.ganho;
}

TEST(ColunaBanda, PonteiroEPuxadorSaoInversos) {
  struct Caso {
    double y, ganho;
  };
  // Gain falls by 24 dB over y 10 to 136 and is clamped outside: 41.5 gives 12 - 24 * 31.5 / 126 =
  // 6.
  const Caso casos[] = {{0, 12}, {10, 12}, {73, 0}, {136, -12}, {146, -12}, {41.5, 6}};
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(b::ganho_do_ponteiro(c.y), c.ganho) << c.y;

  EXPECT_EQ(b::y_ganho(12), 274);
  EXPECT_EQ(b::y_ganho(0), 337);
  EXPECT_EQ(b::y_ganho(-12), 400);
  EXPECT_DOUBLE_EQ(b::y_ganho(3.5), 318.625);
  // The touch area starts at 264: pointer y + 264 is the handle's line.
  for (double y : {10.0, 40.0, 73.0, 120.0, 136.0}) EXPECT_NEAR(b::y_ganho(b::ganho_do_ponteiro(y)), y + 264, 1e-9);
}

TEST(ColunaBanda, PerfisAlinhadosADireitaEPontoDeStatus) {
  // P = 756: the last of n buttons always ends at 756 - 32.
  for (int n : {1, 3, 6}) EXPECT_EQ(b::x_perfil(756, n, n - 1) + 96, 756 - 32) << n;
  // Buttons are 106 px apart, so the first of three sits at 628 - 2 * 106 = 416.
  EXPECT_EQ(b::x_perfil(756, 3, 0), 756 - 22 - 318);
  EXPECT_EQ(b::x_perfil(356, 6, 0), -302);  // never wrapped or shrunk

  EXPECT_EQ(b::variante_status(true, true), 3);
  EXPECT_EQ(b::variante_status(true, false), 3);
  EXPECT_EQ(b::variante_status(false, true), 1);
  EXPECT_EQ(b::variante_status(false, false), 0);
}

}  // namespace
