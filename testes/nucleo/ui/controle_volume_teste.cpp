/*
 * Tests the geometry of a volume control drawn as a knob or a slider, plus its text layout. For
 * the knob, a point yields its offset from the centre or nothing, under different rules for
 * pressing and for moving. For the slider, a height yields a fraction from 0 to 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nucleo/ui/controle_volume.h"

namespace {

using ui::controle_volume::Deslocamento;

struct CasoGiro {
  const char* nome;
  double mx, my;
  bool no_pressionar, no_mover;
};

// A 100 x 100 knob: r = 50, centre (50, 50); press radius 62.5, dead centre 7.5.
TEST(ControleVolume, GeometriaDoKnob) {
  // The dead centre and the bottom quarter stop a move but not a press, while the outer circle
  // limits both. The quarter begins strictly below the diagonal: (80, 80) is 30 right and 30 down
  // and still counts, (79, 80) is 29 right and 30 down and does not.
  const CasoGiro casos[] = {
      {"centro exato", 50, 50, true, false},
      {"zona morta", 54, 53, true, false},
      {"logo fora da zona morta", 50 + 7.6, 50, true, true},
      {"em cima", 50, 10, true, true},
      {"quarto de baixo", 50, 90, true, false},
      {"baixo a 45 graus conta", 80, 80, true, true},
      {"logo abaixo da diagonal", 79, 80, true, false},
      {"esquerda", 5, 50, true, true},
      {"borda do circulo de toque", 50 + 62.5, 50, true, true},
      {"canto da caixa", 0, 0, false, false},
      {"fora do circulo", 50 + 62.6, 50, false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto p = ui::controle_volume::girar_ao_pressionar(c.mx, c.my, 100, 100);
    const auto m = ui::controle_volume::girar_ao_mover(c.mx, c.my, 100, 100);
    EXPECT_EQ(p.has_value(), c.no_pressionar);
    EXPECT_EQ(m.has_value(), c.no_mover);
    if (p) {
      EXPECT_EQ(*p, (Deslocamento{c.mx - 50, c.my - 50}));
    }
  }
}

TEST(ControleVolume, RaioVemDoLadoMenor) {
  // 200 x 100: r = 50, so a press 70 px right of the centre is outside 62.5.
  EXPECT_FALSE(ui::controle_volume::girar_ao_pressionar(170, 50, 200, 100));
  // Here the press is 60 px from the centre, inside the 62.5 limit.
  EXPECT_TRUE(ui::controle_volume::girar_ao_pressionar(160, 50, 200, 100));
}

TEST(ControleVolume, FracaoDoDeslizante) {
  // H = 200: margin 14; the track runs from y 14 (1) to y 186 (0).
  struct {
    double my, altura, esperado;
  } casos[] = {
      {14, 200, 1},
      {0, 200, 1},
      {-50, 200, 1},
      {186, 200, 0},
      {200, 200, 0},
      {1000, 200, 0},
      {100, 200, 0.5},
      {57, 200, 0.75},
      // Up to 3 px of picture the divisor is 1.
      {0, 3, 1},
      {1, 3, 0.805},
      {2, 3, 0},
      {0, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << "my " << c.my << " H " << c.altura);
    EXPECT_NEAR(ui::controle_volume::fracao_deslizante(c.my, c.altura), c.esperado, 1e-9);
  }
  // NaN has to be caught explicitly or by the order of the comparisons, since it fails every
  // ordered one.
  EXPECT_EQ(ui::controle_volume::fracao_deslizante(std::numeric_limits<double>::quiet_NaN(), 100), 0);
}

TEST(ControleVolume, TextoSegueOEstilo) {
  EXPECT_EQ(ui::controle_volume::tamanho_texto(false, 17, 16), 17);
  EXPECT_EQ(ui::controle_volume::tamanho_texto(true, 17, 16), 16);
  EXPECT_EQ(ui::controle_volume::centro_texto(false, 240, 130), 120);
  EXPECT_EQ(ui::controle_volume::centro_texto(true, 240, 130), 250);
  // A third of 17 would be far smaller, so 11 acts as the minimum; at 44 the factor 0.33 gives
  // 14.52.
  EXPECT_EQ(ui::controle_volume::tamanho_mudo(17), 11);
  EXPECT_NEAR(ui::controle_volume::tamanho_mudo(44), 14.52, 1e-9);
}

}  // namespace
