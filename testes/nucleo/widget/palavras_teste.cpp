#include <gtest/gtest.h>

#include "nucleo/widget/motor.h"

namespace {

TEST(QuebrarPalavras, ProporcionalAoTamanhoOuUniforme) {
  // "ab cdef": lengths 2 and 4; 2 words x 0.3 s shared 2:4.
  EXPECT_EQ(widget::motor::quebrar_palavras("ab  cdef", 2, 0.3), (std::vector<double>{0, 0.3 * 2 * 2 / 6.0}));
  // Characters, not bytes: "ção" counts 3.
  EXPECT_EQ(widget::motor::quebrar_palavras("ção a", 2, 1), (std::vector<double>{0, 2 * 3 / 4.0}));
  // A word count that differs from n: evenly spaced.
  EXPECT_EQ(widget::motor::quebrar_palavras("um dois tres", 2, 0.25), (std::vector<double>{0, 0.25}));
  EXPECT_TRUE(widget::motor::quebrar_palavras("nada", 0, 1).empty());
}

}  // namespace
