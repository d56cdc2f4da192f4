/*
 * Table-driven checks of the arithmetic in ui::inicio: time text, seek position, equalizer gain
 * under the pointer and channel columns. Each test loops over literal rows and streams the inputs
 * into the failure message. No state is shared, so rows can be added in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nucleo/ui/inicio.h"

namespace {

// Seconds are cut, not rounded (59.999 stays 0:59), and minutes never roll into hours: 3725 s is
// 62 min 5 s, hence 62:05.
TEST(Inicio, TextoDoTempo) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double segundos;
    const char* texto;
  } casos[] = {
      {0, "0:00"},     {5, "0:05"},  {65.7, "1:05"}, {59.999, "0:59"}, {3660, "61:00"},
      {3725, "62:05"}, {-5, "0:00"}, {-0.4, "0:00"}, {nan, "0:00"},
  };
  for (const auto& c : casos) EXPECT_EQ(ui::inicio::texto_tempo(c.segundos), c.texto) << c.segundos;
}

// The fraction x / largura is held to 0..1 and scales the duration: 113 / 452 * 200 = 50.
TEST(Inicio, PosicaoEscolhidaNaBarra) {
  const struct {
    double x, largura, duracao;
    float esperado;
  } casos[] = {
      {0, 452, 200, 0},     {452, 452, 200, 200}, {-30, 452, 200, 0},
      {900, 452, 200, 200}, {113, 452, 200, 50},  {1, 0, 200, 200},  // a bar of no width: x / 0 is infinite
      {0, 0, 200, 0},                                                // 0 / 0 is NaN: the left end
  };
  for (const auto& c : casos)
    EXPECT_FLOAT_EQ(ui::inicio::posicao_escolhida(c.x, c.largura, c.duracao), c.esperado) << c.x << "/" << c.largura;
}

TEST(Inicio, GanhoSobOPonteiro) {
  // A 1x1 card of 241 px: tracks from 70 to 205, touch area from 62.
  const double base = 205;
  const struct {
    double py, base, ganho;
  } casos[] = {
      {0, base, 12},
      {8, base, 12},
      {8 + 135, base, -12},
      {400, base, -12},
      {8 + 67.5, base, 0},
      {8 + 33.75, base, 6},
      {9, 70.5, -12},  // a track shorter than 1 px divides by 1
      {std::numeric_limits<double>::quiet_NaN(), base, -12},
  };
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(ui::inicio::ganho_sob_ponteiro(c.py, c.base), c.ganho) << c.py;
}

// Columns are channels over rows, rounded up: 5 on 2 gives 3. More than one row keeps at least two
// columns.
TEST(Inicio, ColunasDoCartaoCanais) {
  const struct {
    int canais;
    double linhas;
    int colunas;
  } casos[] = {
      {4, 1, 4}, {8, 1, 8}, {0, 1, 1}, {4, 2, 2}, {5, 2, 3}, {1, 2, 2}, {0, 2, 2}, {8, 2, 4}, {4, 1.0000001, 4},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ui::inicio::colunas_canais(c.canais, c.linhas), c.colunas) << c.canais << " em " << c.linhas;
}

}  // namespace
