/*
 * Fixes how a json::Valor is shown as text and when it counts as true. texto_se_verdadeiro joins
 * the two rules: it gives the text for a true value and an empty string otherwise. The functions
 * take a pointer, and nullptr behaves like a JSON null.
 */
#include <gtest/gtest.h>

#include "nucleo/json/valores.h"

namespace {

using json::Valor;

TEST(TextoValor, ComoTextoDeExibicao) {
  const std::pair<Valor, const char*> casos[] = {
      {Valor(nullptr), "None"},
      {Valor(false), "False"},
      {Valor(true), "True"},
      {Valor(3), "3"},
      {Valor(-2), "-2"},
      {Valor(3.0), "3.0"},
      {Valor("abc"), "abc"},
      {Valor::parse("[1,2]"), "[1,2]"},
      {Valor::parse(R"({"b":1,"a":[]})"), R"({"a":[],"b":1})"},
      {Valor(1e21), "1e21"},
      {Valor(0.5), "0.5"},
      {Valor(-0.0), "-0.0"},
      {Valor(UINT64_MAX), "18446744073709551615"},
      {Valor("\"x\""), "\"x\""},
      {Valor::parse(R"({"a":"\n"})"), R"({"a":"\n"})"},
  };
  // A string on its own comes out bare, but inside a container it keeps its quotes and escapes, as
  // in {"a":"\n"}.
  for (const auto& [v, esperado] : casos) EXPECT_EQ(json::texto_valor(&v), esperado);
  EXPECT_EQ(json::texto_valor(nullptr), "None");
}

TEST(Verdadeiro, RegrasDeVerdade) {
  // Contents are not examined: [0] and {"a":null} are true because they are not empty, and "0" is
  // true as a non-empty string.
  const std::pair<Valor, bool> casos[] = {
      {Valor(0), false},           {Valor(0.0), false},
      {Valor(""), false},          {Valor::array(), false},
      {Valor::object(), false},    {Valor(nullptr), false},
      {Valor(-1), true},           {Valor("0"), true},
      {Valor::parse("[0]"), true}, {Valor::parse(R"({"a":null})"), true},
      {Valor(0.25), true},
  };
  for (const auto& [v, esperado] : casos) EXPECT_EQ(json::verdadeiro(&v), esperado) << v.dump();
  EXPECT_FALSE(json::verdadeiro(nullptr));
  const Valor zero(0), um(1.5);
  EXPECT_EQ(json::texto_se_verdadeiro(&zero), "");
  EXPECT_EQ(json::texto_se_verdadeiro(&um), "1.5");
  const Valor vazio(""), nulo(nullptr), texto("ok");
  EXPECT_EQ(json::texto_se_verdadeiro(&vazio), "");
  EXPECT_EQ(json::texto_se_verdadeiro(&nulo), "");  // not "None"
  EXPECT_EQ(json::texto_se_verdadeiro(nullptr), "");
  EXPECT_EQ(json::texto_se_verdadeiro(&texto), "ok");
}

}  // namespace
