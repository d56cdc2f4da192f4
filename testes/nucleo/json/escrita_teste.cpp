#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nucleo/json/escrita.h"

namespace {

struct CasoFloat {
  double valor;
  const char* texto;
};

TEST(TextoFloat, FormasDoEscritor) {
  const CasoFloat casos[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {0.5, "0.5"},
      {3.0, "3.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1e21, "1e21"},
      {1.5e21, "1.5e21"},
      {123456789.125, "123456789.125"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {1.25e-7, "1.25e-7"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
  };
  for (const auto& c : casos) EXPECT_EQ(json::texto_float(c.valor), c.texto) << c.texto;
  EXPECT_EQ(json::texto_float(std::nan("")), "null");
  EXPECT_EQ(json::texto_float(INFINITY), "null");
}

TEST(Escrita, CompactoMantemTiposEOrdenaChaves) {
  json::Valor v = {
      {"b", {1, -2, 3.0}}, {"a", "x\"y\\\n\x01"}, {"c", json::Valor::object()}, {"d", json::Valor::array()}};
  EXPECT_EQ(json::compacto(v), R"({"a":"x\"y\\\n\u0001","b":[1,-2,3.0],"c":{},"d":[]})");
  EXPECT_EQ(json::compacto(json::Valor(uint64_t{18446744073709551615u})), "18446744073709551615");
  EXPECT_EQ(json::compacto(json::Valor("ção/é")), "\"ção/é\"");
}

TEST(Escrita, IndentadoComDoisBrancos) {
  json::Valor v = {
      {"eq", {{"ligado", false}, {"graves", 0.0}}}, {"canais", {"master", "nenhum"}}, {"vazio", json::Valor::array()}};
  EXPECT_EQ(json::indentado(v),
            "{\n"
            "  \"canais\": [\n"
            "    \"master\",\n"
            "    \"nenhum\"\n"
            "  ],\n"
            "  \"eq\": {\n"
            "    \"graves\": 0.0,\n"
            "    \"ligado\": false\n"
            "  },\n"
            "  \"vazio\": []\n"
            "}");
}

TEST(Leitura, TextoInvalidoEProfundidade) {
  EXPECT_FALSE(json::ler("{").has_value());
  EXPECT_FALSE(json::ler("").has_value());
  ASSERT_TRUE(json::ler(R"({"a":[1,2.5,-3]})").has_value());
  const auto v = *json::ler("[1, 2.0, -3, 18446744073709551615]");
  EXPECT_TRUE(v[0].is_number_unsigned());
  EXPECT_TRUE(v[1].is_number_float());
  EXPECT_TRUE(v[2].is_number_integer());
  EXPECT_EQ(json::compacto(v), "[1,2.0,-3,18446744073709551615]");
  EXPECT_FALSE(json::ler(std::string(200, '[') + std::string(200, ']'), 128).has_value());
  EXPECT_TRUE(json::ler(std::string(100, '[') + std::string(100, ']'), 128).has_value());
}

}  // namespace
