/*
 * Tests both directions of a settings slider: a value becomes a fraction of its range, and a
 * pointer position becomes a whole value. Results stay within the limits, and NaN falls back to
 * the lower end.
 */
#include <gtest/gtest.h>

#include <limits>

#include "nucleo/ui/deslizante_ajuste.h"

namespace {

namespace d = ui::deslizante_ajuste;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(DeslizanteAjuste, Fracao) {
  struct Caso {
    double valor, minimo, maximo, esperado;
  };
  // For a range starting below zero, 250 in -1000..1000 gives 1250 / 2000 = 0.625.
  for (const Caso& c : std::vector<Caso>{{50, 0, 100, 0.5},
                                         {-1000, -1000, 1000, 0},
                                         {250, -1000, 1000, 0.625},
                                         {150, 0, 100, 1},  // outside the range: clamped
                                         {-5, 0, 100, 0},
                                         {7, 10, 10, 0},  // empty range
                                         {7, 10, 0, 0},   // inverted range
                                         {nan, 0, 100, 0}}) {
    EXPECT_DOUBLE_EQ(d::fracao(c.valor, c.minimo, c.maximo), c.esperado)
        << c.valor << " " << c.minimo << " " << c.maximo;
  }
}

TEST(DeslizanteAjuste, ValorNoPonteiro) {
  struct Caso {
    // The offset 10 + 9 = 19 comes off first: 125 gives (125 - 19) / 212 = 0.5, hence 50 in
    // 0..100.
    double mx;
    // One case spans all of int32_t. Its width, 4294967295, does not fit in that type, so the
    // subtraction has to be done in a wider one.
    int32_t minimo, maximo, esperado;
  };
  // The touch area starts 10 px before the track; the knob's centre is 9 px
  // in and travels 212 px.
  for (const Caso& c : std::vector<Caso>{{0, 0, 100, 0},
                                         {19, 0, 100, 0},
                                         {125, 0, 100, 50},
                                         {231, 0, 100, 100},
                                         {250, 0, 100, 100},
                                         {0, -1000, 1000, -1000},
                                         {72, 0, 2, 1},    // p = 0.25: 0.5 rounds away from zero
                                         {72, -2, 0, -2},  // and -1.5 too
                                         {nan, 5, 9, 5},
                                         {250, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                          std::numeric_limits<int32_t>::max()}}) {
    EXPECT_EQ(d::valor_no_ponteiro(c.mx, c.minimo, c.maximo), c.esperado) << c.mx << " " << c.minimo;
  }
}

}  // namespace
