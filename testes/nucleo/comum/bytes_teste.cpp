// The byte conversions of the per-pixel loops against their rounding words:
// NaN and values out of range have a defined byte, and the two roundings part
// where adding 0.5 in float rounds up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "nucleo/comum/numeros.h"

namespace {

struct CasoByte {
  float valor;
  uint8_t meio_acima;     // add 0.5 in float, clamp, truncate
  uint8_t longe_de_zero;  // halves away from zero
  uint8_t par;            // halves to even
};

TEST(Numeros, BytesDeFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  const CasoByte casos[] = {
      {std::nanf(""), 0, 0, 0},
      {-inf, 0, 0, 0},
      {inf, 255, 255, 255},
      {-0.4f, 0, 0, 0},
      {-3.0f, 0, 0, 0},
      {0.5f, 1, 1, 0},
      {1.5f, 2, 2, 2},
      {2.5f, 3, 3, 2},
      {127.49f, 127, 127, 127},
      // The float below 0.5: plus 0.5 it is a tie that rounds to 1.0.
      {0.49999997f, 1, 0, 0},
      {254.5f, 255, 255, 254},
      {255.4f, 255, 255, 255},
      {1e30f, 255, 255, 255},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(numeros::byte_meio_acima(c.valor), c.meio_acima);
    EXPECT_EQ(numeros::byte_arredondado(c.valor), c.longe_de_zero);
    // The fast form agrees with the general helper everywhere.
    EXPECT_EQ(numeros::byte_arredondado(c.valor), numeros::arredondar_para<uint8_t>(c.valor));
    EXPECT_EQ(numeros::arredondar_par_para<uint8_t>(c.valor), c.par);
  }
}

}  // namespace
