#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/letra/layout.h"
#include "testes/apoio/fontes_windows.h"

namespace {

using letra::PecaTexto;

struct Layout : ::testing::Test {
  apoio::PastaFontes pasta;
  letra::CacheFontes cache = pasta.cache();
  std::vector<PecaTexto> dispor(std::string_view texto, float larg, std::string_view alinhar = "centro",
                                bool maiusculas = false, float tam = 30, float alt = 100) {
    return letra::renderizar_texto(cache, "Inter", maiusculas, larg, alt, tam, texto, alinhar);
  }
  static int64_t direita(const PecaTexto& p) { return p.x + static_cast<int64_t>(p.mascara->largura); }
};

TEST_F(Layout, SemPalavrasNadaDispoe) {
  for (const char* t : {"", "   ", "\t\u00A0\u3000 \n"}) EXPECT_TRUE(dispor(t, 400).empty()) << t;
  // A size that is not a sane em gives nothing rather than huge masks.
  for (const float tam : {0.0f, -5.0f, NAN, 1e9f})
    EXPECT_TRUE(letra::renderizar_texto(cache, "Inter", false, 400, 100, tam, "oi", "centro").empty());
}

TEST_F(Layout, UmaPalavraNaLinhaDeBase) {
  const auto r = dispor("Palavra", 400);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FLOAT_EQ(r[0].base, 100 / 2 + 0.34f * 30);
  ASSERT_TRUE(r[0].mascara);
  const auto& m = *r[0].mascara;
  EXPECT_EQ(m.bytes.size(), m.largura * m.altura);
  // The mask is cropped: its outer rows and columns all hold ink.
  bool topo = false, base = false, esq = false, dir = false;
  for (std::size_t j = 0; j < m.largura; ++j)
    topo |= m.bytes[j] != 0, base |= m.bytes[(m.altura - 1) * m.largura + j] != 0;
  for (std::size_t i = 0; i < m.altura; ++i)
    esq |= m.bytes[i * m.largura] != 0, dir |= m.bytes[i * m.largura + m.largura - 1] != 0;
  EXPECT_TRUE(topo && base && esq && dir);
  // Cap height above the baseline, nothing far below ("Palavra" has no descender).
  EXPECT_NEAR(static_cast<double>(r[0].y), r[0].base - 0.73 * 30, 2);
  EXPECT_LE(static_cast<double>(r[0].y + static_cast<int64_t>(m.altura)), r[0].base + 1);
}

TEST_F(Layout, Alinhamentos) {
  const float larg = 400, tam = 30;
  const auto esq = dispor("Mundo", larg, "esq");
  const auto centro = dispor("Mundo", larg, "centro");
  const auto dir = dispor("Mundo", larg, "dir");
  const auto outro = dispor("Mundo", larg, "qualquer");
  ASSERT_TRUE(esq.size() == 1 && centro.size() == 1 && dir.size() == 1 && outro.size() == 1);
  EXPECT_NEAR(static_cast<double>(esq[0].x), tam / 2, 4);
  EXPECT_NEAR(static_cast<double>(direita(dir[0])), larg - tam / 2, 4);
  EXPECT_NEAR((static_cast<double>(centro[0].x) + static_cast<double>(direita(centro[0]))) / 2, larg / 2, 3);
  EXPECT_EQ(outro[0].x, dir[0].x);
  EXPECT_EQ(*outro[0].mascara, *dir[0].mascara);
}

TEST_F(Layout, QuebraEmLinhasCentradas) {
  // Each word fits alone, two do not: two lines 1.25 em apart around the middle.
  const float tam = 30;
  const auto uma = dispor("Alfabeto", 1000);
  ASSERT_EQ(uma.size(), 1u);
  const float palavra = static_cast<float>(uma[0].mascara->largura);
  const float larg = palavra * 1.5f + tam;
  const auto r = dispor("Alfabeto Alfabeto", larg);
  ASSERT_EQ(r.size(), 2u);
  const float meio = 100 / 2 + 0.34f * tam;
  EXPECT_FLOAT_EQ(r[0].base, meio - 0.625f * tam);
  EXPECT_FLOAT_EQ(r[1].base, meio + 0.625f * tam);
  EXPECT_EQ(r[0].x, r[1].x) << "both lines are centred alike";
  EXPECT_EQ(r[1].y - r[0].y, static_cast<int64_t>(std::lround(1.25 * tam)));

  // Wide enough for both: one line, a space between the words.
  const auto junto = dispor("Alfabeto Alfabeto", palavra * 3);
  ASSERT_EQ(junto.size(), 2u);
  EXPECT_FLOAT_EQ(junto[0].base, junto[1].base);
  EXPECT_GT(junto[1].x - direita(junto[0]), 4);
}

TEST_F(Layout, PalavraLargaViraCaracteresColados) {
  const float tam = 30, larg = 110;  // W = 80 px
  const auto r = dispor("Inconstitucional", larg, "esq");
  ASSERT_EQ(r.size(), 16u);
  std::vector<float> bases;
  for (const auto& p : r)
    if (bases.empty() || bases.back() != p.base) bases.push_back(p.base);
  EXPECT_GE(bases.size(), 3u) << "characters wrap onto several lines";
  for (std::size_t i = 1; i < bases.size(); ++i) EXPECT_FLOAT_EQ(bases[i] - bases[i - 1], 1.25f * tam);
  // Within a line the characters follow each other with no space.
  for (std::size_t i = 1; i < r.size(); ++i) {
    if (r[i].base != r[i - 1].base) continue;
    EXPECT_LT(r[i].x - direita(r[i - 1]), 4) << i;
  }
  // No character passes the right margin.
  for (const auto& p : r) EXPECT_LE(direita(p), static_cast<int64_t>(larg - tam / 2 + 3));
  // A single character wider than the box stays alone on its line.
  const auto enorme = letra::renderizar_texto(cache, "Inter", false, 20, 100, 40, "WW", "centro");
  ASSERT_EQ(enorme.size(), 2u);
  EXPECT_NE(enorme[0].base, enorme[1].base);
}

TEST_F(Layout, MaiusculasCompletas) {
  const auto a = dispor("Straße", 400, "centro", true);
  const auto b = dispor("STRASSE", 400, "centro", false);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].x, b[0].x);
  EXPECT_EQ(*a[0].mascara, *b[0].mascara);
}

TEST_F(Layout, PecaSemTintaGuardaOLugar) {
  // U+200B draws nothing and is not white space: a piece without a mask.
  const auto r = dispor("a \u200B b", 400, "esq");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(r[0].mascara && r[2].mascara);
  EXPECT_FALSE(r[1].mascara);
  const auto pad = static_cast<int64_t>(0.6 * 30) + 3;
  EXPECT_EQ(r[1].y, static_cast<int64_t>(std::floor(r[1].base - 1.2f * 30)) - pad);
  EXPECT_GT(r[1].x + pad, direita(r[0])) << "after the first word and its space";
  EXPECT_GT(r[2].x, r[1].x + pad) << "the last word still gets its space";
}

TEST_F(Layout, ReservaPorCaractereNaPalavra) {
  // «世界» has no glyph in Inter: drawn in the CJK fallback, with ink.
  const auto r = dispor("Olá 世界", 600);
  ASSERT_EQ(r.size(), 2u);
  ASSERT_TRUE(r[1].mascara);
  EXPECT_GT(r[1].mascara->largura, 40u);
}

}  // namespace
