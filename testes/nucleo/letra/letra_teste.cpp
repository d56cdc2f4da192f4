/*
 * Checks the synced lyrics logic on plain strings and numbers, with no network or player involved.
 * LRC text becomes timed lines sorted by time and then by text, and linha_atual picks from such a
 * list the one to show at a playback position. A JSON reply is narrowed to one candidate by track
 * length before its text is parsed, so the tests of escolher_letra and ler_resposta cover the two
 * ends of one path. Malformed input gives an empty result instead of an error, and most tables mix
 * good and bad cases for that reason.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/letra/letra.h"

namespace {

using letra::LinhaLetra;
using Linhas = std::vector<LinhaLetra>;

// Each time tag of a line gives one entry, and all of them share the text that remains once the
// bracketed parts are taken out. Removing "[note]" from "Text [note] more" leaves both spaces,
// hence the double one expected. A line whose text is blank after trimming still counts and shows
// a note sign, while a line with no valid time gives nothing.
TEST(AnalisarLrc, TabelaDeLinhas) {
  // Times are in seconds: "[1:02]" is 1 x 60 + 2 = 62. The minutes must fit in 32 unsigned bits,
  // so 4294967295 is taken and 4294967296 is refused.
  const struct {
    const char* fonte;
    Linhas esperado;
  } casos[] = {
      {"[00:12.50]Hello", {{12.5, "Hello"}}},
      {"[1:02]x", {{62, "x"}}},
      {"[00:01.00][00:05.00]Chorus", {{1, "Chorus"}, {5, "Chorus"}}},
      {"[00:01.00]Hello [00:02.00]World", {{1, "Hello World"}, {2, "Hello World"}}},
      {"[00:03.00]", {{3, "\u266A"}}},
      {"  [00:03.00] \u3000 ", {{3, "\u266A"}}},
      {"[ar:Some Artist]", {}},
      {"[offset:+200]", {}},
      {"[01:02:03]lyric", {}},
      {"[-1:00]x", {}},
      {"[+1:00]x", {{60, "x"}}},
      {"[00:-1]x", {{-1, "x"}}},
      {"[00:10.00 missing bracket", {}},
      {"Text [note] more", {}},
      {"[00:04.00]Text [note] more", {{4, "Text  more"}}},
      {"[00:5.]a\n[00:.5]b\n[00:1e1]c\n[00:+2]d", {{0.5, "b"}, {2, "d"}, {5, "a"}, {10, "c"}}},
      {"[00:.]a\n[00:1e]b\n[00:e1]c\n[00: 1]d\n[:1]e\n[4294967296:00]f\n[00:1,5]g", {}},
      {"[4294967295:00]fim", {{4294967295.0 * 60, "fim"}}},
      // Non-finite times are no times of the track.
      {"[00:nan]a\n[00:INF]b\n[00:-Infinity]c\n[00:1e400]d\n[00:07]e", {{7, "e"}}},
      {"[00:1e-400]zero", {{0, "zero"}}},
      {"[00:02]b\r\n[00:01]a\r\n", {{1, "a"}, {2, "b"}}},
      {"[00:01]]x[", {{1, "]x["}}},
      // 0 min + -0 s is +0: it sorts with the other zero by text.
      {"[00:02]z\n[00:02]a\n[00:02]ab\n[00:-0]n\n[00:0]p", {{0, "n"}, {0, "p"}, {2, "a"}, {2, "ab"}, {2, "z"}}},
  };
  for (const auto& c : casos) {
    const auto r = letra::analisar_lrc(c.fonte);
    EXPECT_EQ(r, c.esperado) << c.fonte;
    // Equality holds between -0.0 and 0.0, so the sign is compared apart. The loop stops at the
    // shorter list because a size mismatch above does not end the test.
    for (std::size_t i = 0; i < r.size() && i < c.esperado.size(); ++i)
      EXPECT_EQ(std::signbit(r[i].tempo), std::signbit(c.esperado[i].tempo)) << c.fonte << " #" << i;
  }
}

// The tags at 1 and 5 come from one source line, yet the verse at 3 has to land between them.
TEST(AnalisarLrc, RepeticoesFicamSeparadasAposOrdenar) {
  const auto r = letra::analisar_lrc("[00:01.00][00:05.00]Chorus\n[00:03.00]Verse\n[00:07.00]End");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], (LinhaLetra{1, "Chorus"}));
  EXPECT_EQ(r[1], (LinhaLetra{3, "Verse"}));
  EXPECT_EQ(r[2], (LinhaLetra{5, "Chorus"}));
  EXPECT_EQ(r[3], (LinhaLetra{7, "End"}));
}

TEST(AnalisarLrc, LimiteDeLinhas) {
  std::string s;
  // Times rise with i, so the entry kept last must be number limite_linhas - 1. Seconds run far
  // past 59 and are still accepted.
  for (int i = 0; i < 12000; ++i) s += fmt::format("[00:{}]l{}\n", i, i);
  const auto r = letra::analisar_lrc(s);
  EXPECT_EQ(r.size(), letra::limite_linhas);
  EXPECT_EQ(r.back().texto, fmt::format("l{}", letra::limite_linhas - 1));
  // One line with many tags is bounded too.
  std::string tags;
  for (int i = 0; i < 12000; ++i) tags += "[00:01]";
  EXPECT_EQ(letra::analisar_lrc(tags + "x").size(), letra::limite_linhas);
}

// Entries that are not objects, or whose lyrics are null, empty or not a string, are passed over.
// Among the rest the nearest duration wins: for 195, C at 194.5 is 0.5 away and A is 5 away. A
// missing duration counts as 0, so for 3 the entry D is 3 away and B is 177. A track length of
// zero, below zero or NaN compares nothing and takes the first usable entry.
TEST(EscolherLetra, Candidatos) {
  const auto lista = json::ler(R"([
    {"syncedLyrics": null, "duration": 190},
    "texto",
    {"syncedLyrics": "", "duration": 190},
    {"syncedLyrics": 5, "duration": 190},
    {"syncedLyrics": "A", "duration": 200},
    {"syncedLyrics": "B", "duration": 180},
    {"syncedLyrics": "C", "duration": 194.5},
    {"syncedLyrics": "D"},
    {"syncedLyrics": "E", "duration": "190"}
  ])");
  ASSERT_TRUE(lista);
  const struct {
    double duracao;
    const char* esperado;
  } casos[] = {
      {0, "A"}, {-3, "A"}, {NAN, "A"}, {195, "C"}, {182, "B"}, {200.1, "A"}, {1, "D"}, {3, "D"},
  };
  for (const auto& c : casos) EXPECT_EQ(letra::escolher_letra(*lista, c.duracao), c.esperado) << c.duracao;
  // 200 and 180 are equally far from 190: the earlier one stays.
  const auto empate = json::ler(R"([{"syncedLyrics":"200","duration":200},{"syncedLyrics":"180","duration":180}])");
  EXPECT_EQ(letra::escolher_letra(*empate, 190), "200");
  // A top that is not an array gives no choice, even when the object itself carries lyrics.
  for (const char* t : {"[]", "{}", R"({"syncedLyrics":"x"})", R"([{"syncedLyrics":null}])", "null"})
    EXPECT_FALSE(letra::escolher_letra(*json::ler(t), 100)) << t;
}

// White space after the JSON is accepted, any other trailing text rejects the whole body.
TEST(LerResposta, CorpoDeFora) {
  EXPECT_EQ(letra::ler_resposta(R"([{"syncedLyrics":"[00:01]oi\n[00:02]tchau","duration":10}])"
                                "\n  ",
                                10),
            (Linhas{{1, "oi"}, {2, "tchau"}}));
  for (const char* corpo : {"", "{}", "<html><body>502 Bad Gateway</body></html>", "[1,2] x",
                            R"([{"syncedLyrics":"sem tempo nenhum"}])", "[[[[[[[[[[[[[[[[[[[[[[[[[["})
    EXPECT_TRUE(letra::ler_resposta(corpo, 0).empty()) << corpo;
  // Nested too deep, and a body larger than the cap.
  EXPECT_TRUE(letra::ler_resposta(std::string(100000, '[') + std::string(100000, ']'), 0).empty());
  // The lyric inside is valid and the filler alone reaches the cap, so only the size can make the
  // result empty.
  std::string grande = R"([{"syncedLyrics":"[00:01]a","x":")" + std::string(letra::limite_corpo, 'x') + "\"}]";
  EXPECT_TRUE(letra::ler_resposta(grande, 0).empty());
  // Only the chosen entry is parsed, even when it yields nothing.
  EXPECT_TRUE(letra::ler_resposta(R"([{"syncedLyrics":"nada"},{"syncedLyrics":"[00:01]a"}])", 0).empty());
}

TEST(CodificarUrl, BytesDaConsulta) {
  const struct {
    // The view carries its own length, which lets a case hold a NUL byte; a plain C string would
    // end there.
    std::string_view texto, esperado;
  } casos[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a+b"},
      {"ç", "%C3%A7"},
      {"Guns N' Roses & Co/+?=#%", "Guns+N%27+Roses+%26+Co%2F%2B%3F%3D%23%25"},
      {std::string_view("\0\x7f\xff", 3), "%00%7F%FF"},
      {"世", "%E4%B8%96"},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(letra::codificar_url(c.texto), c.esperado) << c.texto;
  EXPECT_EQ(letra::codificar_caractere('\n'), "%0A");
}

// The position is in seconds and the lead in milliseconds: 9.95 + 0.1 = 10.05 reaches the line at
// 10, while 9.85 + 0.1 = 9.95 does not. A line ends where the next begins; the last one gets 4
// seconds, 20 to 24, and so does the empty state before the first, 0 to 4.
TEST(LinhaAtual, Fronteiras) {
  const Linhas l{{10, "primeira"}, {20, "segunda"}};
  const struct {
    double posicao, adiantar;
    std::optional<std::size_t> indice;
    double inicio, fim;
  } casos[] = {
      {9.95, 100, 0, 10, 20},  // shown a little before its time
      {9.85, 100, std::nullopt, 0, 4},
      {9.899, 100, std::nullopt, 0, 4},
      {19.85, 100, 0, 10, 20},
      {19.9, 100, 1, 20, 24},
      {25, 100, 1, 20, 24},  // the last line never falls back to nothing
      {1000, 100, 1, 20, 24},
      {10, 0, 0, 10, 20},
      {10.5, -600, std::nullopt, 0, 4},
      {0, 100, std::nullopt, 0, 4},
  };
  for (const auto& c : casos) {
    const auto r = letra::linha_atual(l, c.posicao, c.adiantar);
    EXPECT_EQ(r.indice, c.indice) << c.posicao;
    EXPECT_DOUBLE_EQ(r.inicio, c.inicio) << c.posicao;
    EXPECT_DOUBLE_EQ(r.fim, c.fim) << c.posicao;
    EXPECT_EQ(r.texto, c.indice ? l[*c.indice].texto : "") << c.posicao;
  }
  EXPECT_EQ(letra::linha_atual({}, 50, 100), letra::LinhaAtual{});
  // Several lines at one time: the last of them is current.
  const Linhas iguais{{5, "a"}, {5, "b"}, {8, "c"}};
  EXPECT_EQ(letra::linha_atual(iguais, 5, 0).indice, 1u);
}

// Only a JSON number replaces the default of 100; the string "300" does not. Negative values pass
// through and make lines appear later.
TEST(LinhaAtual, AdiantamentoDoLetraJson) {
  EXPECT_EQ(letra::adiantamento(json::Valor::object()), 100);
  EXPECT_EQ(letra::adiantamento(json::Valor{{"adiantar", "300"}}), 100);
  EXPECT_EQ(letra::adiantamento(json::Valor{{"adiantar", 250}}), 250);
  EXPECT_EQ(letra::adiantamento(json::Valor{{"adiantar", -50.5}}), -50.5);
}

}  // namespace
