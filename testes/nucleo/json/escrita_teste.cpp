/*
 * Pins the exact JSON text written for doubles and trees, compact and indented, and the trees read
 * back from text under a depth limit. Writer tests compare whole strings, so key order, number
 * form and escapes are fixed together. The reader's table runs json::ler on a text and passes the
 * tree through forma, which adds the number kind that plain JSON text hides. Since forma builds on
 * json::compacto and json::texto_float, a change in the writer can also show up as failures in the
 * reader's table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "nucleo/json/escrita.h"

namespace {

using namespace std::literals;

struct CasoFloat {
  double valor;
  const char* texto;
};

TEST(TextoFloat, FormasDoEscritor) {
  // Text is compared instead of numbers because -0.0 == 0.0 holds for doubles, while a lost sign
  // shows in the text. The rows fix where the exponent form starts: 1e15 is still written out with
  // ".0", 1e16 is not; 0.00001 is still decimal, 1e-6 is not.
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
  // JSON has no form for NaN or infinity, so both become null and the text stays valid.
  EXPECT_EQ(json::texto_float(std::nan("")), "null");
  EXPECT_EQ(json::texto_float(INFINITY), "null");
}

TEST(Escrita, CompactoMantemTiposEOrdenaChaves) {
  // Braces whose items are all pairs led by a string make an object; {1, -2, 3.0} has no such
  // pairs and makes an array. The keys go in as b, a, c, d and come out sorted.
  json::Valor v = {
      {"b", {1, -2, 3.0}}, {"a", "x\"y\\\n\x01"}, {"c", json::Valor::object()}, {"d", json::Valor::array()}};
  EXPECT_EQ(json::compacto(v), R"({"a":"x\"y\\\n\u0001","b":[1,-2,3.0],"c":{},"d":[]})");
  // 2^64 - 1 fits neither int64_t nor a double exactly, so these digits appear only if the value
  // stays unsigned up to the writer.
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

// A written part stands in its tree for the tree it was written from: both
// writers give the text they give for that tree, at any depth.
TEST(Escrita, TextoProntoComoAArvore) {
  const json::Valor partes[] = {
      json::Valor::parse(R"([[20.0,-0.0],[40.0,1.25]])"),
      json::Valor{{"z", {1, 2}}, {"a", "ção"}},
      json::Valor::array(),
      json::Valor(-0.0),
      json::Valor("x\"y"),
  };
  for (const auto& parte : partes) {
    const auto texto = json::compacto(parte);
    // The part sits at two depths, inside an array under b and directly under a, so the indented
    // writer must lay out the compact text to suit each place.
    json::Valor arvore = {{"b", {1, parte}}, {"a", parte}};
    json::Valor pronta = {{"b", {1, json::texto_pronto(texto)}}, {"a", json::texto_pronto(texto)}};
    EXPECT_EQ(json::compacto(pronta), json::compacto(arvore)) << texto;
    EXPECT_EQ(json::indentado(pronta), json::indentado(arvore)) << texto;
    EXPECT_EQ(json::ler_texto_pronto(pronta["a"]), texto);
  }
  // Other binary values are no text: null, as before.
  const auto outro = json::Valor::binary({'1', '2'}, 7);
  EXPECT_EQ(json::compacto(outro), "null");
  EXPECT_EQ(json::indentado(json::Valor::binary({'1', '2'})), "null");
  EXPECT_FALSE(json::ler_texto_pronto(outro));
  EXPECT_FALSE(json::ler_texto_pronto(json::Valor("12")));
}

TEST(Leitura, TextoInvalidoEProfundidade) {
  EXPECT_FALSE(json::ler("{").has_value());
  EXPECT_FALSE(json::ler("").has_value());
  ASSERT_TRUE(json::ler(R"({"a":[1,2.5,-3]})").has_value());
  const auto v = *json::ler("[1, 2.0, -3, 18446744073709551615]");
  EXPECT_TRUE(v[0].is_number_unsigned());
  EXPECT_TRUE(v[1].is_number_float());
  // is_number_integer holds for signed and unsigned kinds alike in nlohmann's type, so the text
  // compared below is what fixes the minus sign of -3.
  EXPECT_TRUE(v[2].is_number_integer());
  EXPECT_EQ(json::compacto(v), "[1,2.0,-3,18446744073709551615]");
  EXPECT_FALSE(json::ler(std::string(200, '[') + std::string(200, ']'), 128).has_value());
  EXPECT_TRUE(json::ler(std::string(100, '[') + std::string(100, ']'), 128).has_value());
}

// Kind and value of every node: u/i/f for the three number kinds (floats in
// the writer's shortest form, which reads back to the same bits), strings and
// keys as the writer escapes them.
std::string forma(const json::Valor& v) {
  // The kind comes from type(), which tells unsigned from signed: "0" and "-0" both print as 0 but
  // give u0 and i0.
  switch (v.type()) {
    case json::Valor::value_t::number_unsigned:
      return "u" + json::compacto(v);
    case json::Valor::value_t::number_integer:
      return "i" + json::compacto(v);
    case json::Valor::value_t::number_float:
      return "f" + json::texto_float(v.get<double>());
    case json::Valor::value_t::array: {
      std::string s = "[";
      // s starts with its bracket, so a size above 1 means an element is already there and a comma
      // is due. The recursion goes as deep as the tree, which the reader's limit bounds.
      for (const auto& e : v) s += (s.size() > 1 ? "," : "") + forma(e);
      return s + "]";
    }
    case json::Valor::value_t::object: {
      std::string s = "{";
      for (const auto& [chave, e] : v.items()) s += (s.size() > 1 ? "," : "") + json::compacto(chave) + ":" + forma(e);
      return s + "}";
    }
    default:
      return json::compacto(v);
  }
}

struct CasoLeitura {
  // A view with its own length, since some texts hold a NUL byte that would end a const char*.
  // After a whole value a NUL ends the text, so "[1]\0lixo" gives [u1]; before or inside a value
  // it is refused, as in "[1\0]".
  std::string_view texto;
  std::size_t limite;
  const char* esperado;  // "recusado" when nothing is read
};

// What nlohmann's parser with the depth callback gave for each text, written
// out: json::ler replaced it and must keep every one of these.
TEST(Leitura, ComoOLeitorAnterior) {
  // Integers turn from u or i to f when they leave 64 bits: 18446744073709551615 is u, one more is
  // f. Too large a magnitude is refused, while too small a one rounds: 2.4703282292062328e-324
  // lies just above half the smallest positive double and goes up to 5e-324, 2.4e-324 goes down to
  // 0.0.
  const CasoLeitura casos[] = {
      // Numbers: kinds, the 64-bit edges, strtod's rounding and range.
      {"0"sv, 128, "u0"},
      {"-0"sv, 128, "i0"},
      {"-0.0"sv, 128, "f-0.0"},
      {"[1,-1,1.0,1E2,1e+2,25e-1]"sv, 128, "[u1,i-1,f1.0,f100.0,f100.0,f2.5]"},
      {"18446744073709551615"sv, 128, "u18446744073709551615"},
      {"18446744073709551616"sv, 128, "f1.8446744073709552e19"},
      {"-9223372036854775808"sv, 128, "i-9223372036854775808"},
      {"-9223372036854775809"sv, 128, "f-9.223372036854776e18"},
      {"123456789012345678901234567890"sv, 128, "f1.2345678901234568e29"},
      {"0.30000000000000004441"sv, 128, "f0.30000000000000004"},
      {"2.2250738585072011e-308"sv, 128, "f2.225073858507201e-308"},
      {"1.7976931348623157e308"sv, 128, "f1.7976931348623157e308"},
      {"1.7976931348623159e308"sv, 128, "recusado"},
      {"1e400"sv, 128, "recusado"},
      {"-1e400"sv, 128, "recusado"},
      {"1e-400"sv, 128, "f0.0"},
      {"-1e-400"sv, 128, "f-0.0"},
      {"4.9e-324"sv, 128, "f5e-324"},
      {"2.4703282292062328e-324"sv, 128, "f5e-324"},
      {"2.4e-324"sv, 128, "f0.0"},
      {"0e99999999999999999999"sv, 128, "f0.0"},
      {"01"sv, 128, "recusado"},
      {"-01"sv, 128, "recusado"},
      {"1."sv, 128, "recusado"},
      {".5"sv, 128, "recusado"},
      {"+1"sv, 128, "recusado"},
      {"-"sv, 128, "recusado"},
      {"1e"sv, 128, "recusado"},
      {"1e+"sv, 128, "recusado"},
      {"0x10"sv, 128, "recusado"},
      {"NaN"sv, 128, "recusado"},
      {"-Infinity"sv, 128, "recusado"},
      // Strings: escapes, surrogate pairs, control characters, UTF-8.
      {R"(["\"\\\/\b\f\n\r\t", "\u00e9\ud83d\ude00", "\u0000"])"sv, 128, R"(["\"\\/\b\f\n\r\t","é😀","\u0000"])"},
      {R"("\ud83d")"sv, 128, "recusado"},
      {R"("\ude00")"sv, 128, "recusado"},
      {R"("\ud83d\u0041")"sv, 128, "recusado"},
      {R"("\ud83dx")"sv, 128, "recusado"},
      {R"("\u00G0")"sv, 128, "recusado"},
      {R"("\u00e")"sv, 128, "recusado"},
      {R"("\x")"sv, 128, "recusado"},
      {"\"a\tb\""sv, 128, "recusado"},
      {"\"\x7f\""sv, 128,
       "\"\x7f"
       "\""},
      {"\"\xc3\xa7\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\""sv, 128,
       "\"ç€😀\xf4\x8f\xbf\xbf"
       "\""},
      {"\"\xc0\x80\""sv, 128, "recusado"},
      {"\"\xc2\""sv, 128, "recusado"},
      {"\"\xe0\x9f\xbf\""sv, 128, "recusado"},
      {"\"\xed\xa0\x80\""sv, 128, "recusado"},
      {"\"\xf0\x8f\xbf\xbf\""sv, 128, "recusado"},
      {"\"\xf4\x90\x80\x80\""sv, 128, "recusado"},
      {"\"\xf5\x80\x80\x80\""sv, 128, "recusado"},
      {"\"\x80\""sv, 128, "recusado"},
      {"\"abc"sv, 128, "recusado"},
      // What surrounds the value: blanks, the BOM, the end of the text.
      {" \t\r\n[ 1 , 2 ]\r\n "sv, 128, "[u1,u2]"},
      {"\f1"sv, 128, "recusado"},
      {"\v1"sv, 128, "recusado"},
      {"\xEF\xBB\xBF{}"sv, 128, "{}"},
      {"\xEF\xBB\xBF"sv, 128, "recusado"},
      {" \xEF\xBB\xBF{}"sv, 128, "recusado"},
      {"\xEF\xBB{}"sv, 128, "recusado"},
      {""sv, 128, "recusado"},
      {" \n"sv, 128, "recusado"},
      {"[1] x"sv, 128, "recusado"},
      {"{}{}"sv, 128, "recusado"},
      {"1 2"sv, 128, "recusado"},
      {"[1]\0lixo"sv, 128, "[u1]"},
      {"1 \0"sv, 128, "u1"},
      {"\0"sv, 128, "recusado"},
      {"[1\0]"sv, 128, "recusado"},
      {"true"sv, 128, "true"},
      {"tru"sv, 128, "recusado"},
      {"truex"sv, 128, "recusado"},
      {"nul"sv, 128, "recusado"},
      {"False"sv, 128, "recusado"},
      // Objects and arrays: keys sorted, the last of a duplicate kept.
      {R"({"b":1,"a":{"c":[]},"":null})"sv, 128, R"({"":null,"a":{"c":[]},"b":u1})"},
      {R"({"a":1,"a":[2],"b":{"x":1},"b":{"y":2}})"sv, 128, R"({"a":[u2],"b":{"y":u2}})"},
      {R"({"a":1,})"sv, 128, "recusado"},
      {"[1,]"sv, 128, "recusado"},
      {"[,1]"sv, 128, "recusado"},
      {R"({"a"})"sv, 128, "recusado"},
      {R"({"a" 1})"sv, 128, "recusado"},
      {"{1:2}"sv, 128, "recusado"},
      {"{'a':1}"sv, 128, "recusado"},
      {"[1}"sv, 128, "recusado"},
      {R"({"a":1])"sv, 128, "recusado"},
      // Depth: open containers counted against the limit.
      {"1"sv, 0, "u1"},
      {"[]"sv, 0, "recusado"},
      {"[[1]]"sv, 2, "[[u1]]"},
      {"[[1]]"sv, 1, "recusado"},
      {R"({"a":[{}],"b":[]})"sv, 3, R"({"a":[{}],"b":[]})"},
      {R"({"a":[{}],"b":[]})"sv, 2, "recusado"},
      {"[[],[],[]]"sv, 2, "[[],[],[]]"},
      {"[[[]]"sv, 128, "recusado"},
  };
  for (const auto& c : casos) {
    // The limit counts containers open at the same time, not their total: "[[],[],[]]" passes with
    // 2 because a closed array gives its level back. "[[1]]" needs 2, and a bare number passes
    // even with 0.
    const auto v = json::ler(c.texto, c.limite);
    // A string that was read keeps its quotes in forma, so it cannot be mistaken for the bare word
    // recusado.
    EXPECT_EQ(v ? forma(*v) : "recusado", c.esperado)
        << testing::PrintToString(std::string(c.texto)) << " limite " << c.limite;
  }
}

}  // namespace
