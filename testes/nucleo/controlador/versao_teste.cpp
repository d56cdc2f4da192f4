/*
 * Checks the version text that is shown and the splitting of version strings into lists of
 * numbers, which order versions when compared.
 */
#include <gtest/gtest.h>

#include "nucleo/controlador/versao.h"

namespace {

TEST(Versao, TextoMostrado) {
  // The results match adding " beta" first and trimming afterwards: " 3.1 " keeps its inner space,
  // and so has two before "beta".
  const std::pair<const char*, const char*> casos[] = {
      {"3.0.7", "3.0.7 beta"}, {"", "beta"}, {" 3.1 ", "3.1  beta"}, {"\t", "beta"}};
  for (const auto& [v, t] : casos) EXPECT_EQ(controlador::texto_versao(v), t) << v;
}

TEST(Versao, NumerosEComparacao) {
  using L = std::vector<uint64_t>;
  // Runs of digits become the numbers and other characters separate them. Text without digits
  // gives a single 0, and a number beyond 64 bits counts as 0 without losing those after it.
  const std::pair<const char*, L> casos[] = {
      {"", {0}},
      {"beta", {0}},
      {"3.0.7", {3, 0, 7}},
      {"v1.10.2", {1, 10, 2}},
      {"2.0.1-rc2", {2, 0, 1, 2}},
      {"007", {7}},
      {"18446744073709551615.1", {UINT64_MAX, 1}},
      {"18446744073709551616.1", {0, 1}},  // too large for 64 bits
      {"99999999999999999999999.5", {0, 5}},
  };
  for (const auto& [v, n] : casos) EXPECT_EQ(controlador::numeros_versao(v), n) << v;
  // Compared element by element; a prefix is the smaller.
  EXPECT_GT(controlador::numeros_versao("1.10.2"), controlador::numeros_versao("1.9.9"));
  EXPECT_LT(controlador::numeros_versao("2.0"), controlador::numeros_versao("2.0.1"));
}

}  // namespace
