/*
 * Checks the base64 conversions in both directions against fixed pairs and a longer buffer, then
 * that decoding is strict and that trimming knows Unicode spaces.
 */
#include <gtest/gtest.h>

#include "nucleo/comum/aparar.h"
#include "nucleo/comum/base64.h"

namespace {

std::vector<uint8_t> b(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, VetoresDaNormaEIdaEVolta) {
  const std::pair<const char*, const char*> casos[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (auto [claro, codificado] : casos) {
    EXPECT_EQ(base64::codificar(b(claro)), codificado);
    EXPECT_EQ(base64::decodificar(codificado), b(claro));
  }
  std::vector<uint8_t> todos(300);
  // 7 has no common factor with 256, so the first 256 elements already hold each byte value once.
  for (size_t i = 0; i < todos.size(); ++i) todos[i] = uint8_t(i * 7);
  EXPECT_EQ(base64::decodificar(base64::codificar(todos)), todos);
}

TEST(Base64, TextoInvalido) {
  // Padding must complete the last group of four and end the text, so two encoded texts can't be
  // joined. Line breaks, spaces and the URL alphabet's minus are refused as well.
  for (const char* t : {"Zg=", "Zg", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "=Zm9", "Zm9v YmFy"})
    EXPECT_FALSE(base64::decodificar(t)) << t;
}

TEST(Aparar, EspacosUnicodeNasPontas) {
  EXPECT_EQ(comum::aparar("  a b \t\n"), "a b");
  EXPECT_EQ(comum::aparar("\u00a0\u2003Próximo\u3000"), "Próximo");
  EXPECT_EQ(comum::aparar(" \t "), "");
  EXPECT_EQ(comum::aparar("x"), "x");
  EXPECT_EQ(comum::aparar("\xff "), "\xff");  // invalid bytes are kept
}

}  // namespace
