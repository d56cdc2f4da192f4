/*
 * Draws text into a small in-memory picture and judges the result by its pixels. One helper makes
 * a black picture, another finds the box around everything no longer black, and the tests compare
 * that box with the requested position. Shortened titles are checked by drawing the expected
 * string separately and requiring identical pictures.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/comum/utf.h"
#include "nucleo/letra/glifos.h"
#include "nucleo/modo_view/texto.h"
#include "testes/apoio/fontes_windows.h"

namespace {

// The limits start inverted, so the first inked pixel sets all four and an untouched picture is
// recognised by x0 > x1.
struct Tinta {
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN,
          y1 = INT64_MIN;  // inclusive
  bool vazia() const { return x0 > x1; }
  // The + 1 makes up for the inclusive end: columns 10 to 19 cover 10 up to 20, with their centre
  // at 15.
  double cx() const { return (static_cast<double>(x0) + static_cast<double>(x1) + 1) / 2; }
  double cy() const { return (static_cast<double>(y0) + static_cast<double>(y1) + 1) / 2; }
};

struct TextoView : ::testing::Test {
  apoio::PastaFontes pasta;
  letra::CacheFontes cache = pasta.cache();
  static ImagemPil quadro(std::size_t w = 400, std::size_t h = 120) {
    ImagemPil q{std::vector<uint8_t>(w * h * 4, 0), w, h, 4};
    // Alpha is 200 rather than 0 or 255, so both clearing it and making it opaque would show up.
    for (std::size_t i = 3; i < q.bytes.size(); i += 4) q.bytes[i] = 200;
    return q;
  }
  static Tinta tinta(const ImagemPil &q) {
    Tinta t;
    for (std::size_t i = 0; i < q.altura; ++i)
      for (std::size_t j = 0; j < q.largura; ++j) {
        const auto *p = &q.bytes[(i * q.largura + j) * 4];
        // Alpha is ignored, which means that black text would not count as ink.
        if (p[0] || p[1] || p[2]) {
          t.x0 = std::min<int64_t>(t.x0, static_cast<int64_t>(j)),
          t.x1 = std::max<int64_t>(t.x1, static_cast<int64_t>(j));
          t.y0 = std::min<int64_t>(t.y0, static_cast<int64_t>(i)),
          t.y1 = std::max<int64_t>(t.y1, static_cast<int64_t>(i));
        }
      }
    return t;
  }
};

TEST_F(TextoView, AlinhamentoECentroVertical) {
  // "segoeuib.ttf" stands for the label font here.
  const struct {
    int alinhamento;
    double esperado_esq, esperado_dir, esperado_centro;  // NaN: not checked
  } casos[] = {
      {0, 200, NAN, NAN},
      {1, NAN, NAN, 200},
      {2, NAN, 200, NAN},
      {7, NAN, 200, NAN},
  };
  for (const auto &c : casos) {
    auto q = quadro();
    modo_view::desenhar_texto(cache, q, 200, 60, "HOH", "segoeuib.ttf", 24, 0x3020FF, c.alinhamento);
    const auto t = tinta(q);
    ASSERT_FALSE(t.vazia()) << c.alinhamento;
    if (!std::isnan(c.esperado_esq)) {
      EXPECT_NEAR(static_cast<double>(t.x0), c.esperado_esq, 3);
    }
    if (!std::isnan(c.esperado_dir)) {
      // x1 is the last inked column, so the right edge lies one further.
      EXPECT_NEAR(static_cast<double>(t.x1 + 1), c.esperado_dir, 3);
    }
    if (!std::isnan(c.esperado_centro)) {
      EXPECT_NEAR(t.cx(), c.esperado_centro, 1.5);
    }
    // Capitals sit a little above the centre of the ascent-descent band.
    EXPECT_NEAR(t.cy(), 60 - 2, 3) << c.alinhamento;
  }
  // Full coverage gives the colour exactly (0xBBGGRR); alpha never changes.
  auto q = quadro();
  // U+2588 is a solid block, so the pixel at its centre is fully covered and shows the colour
  // unblended. 0x3020FF is stored as FF, 20, 30.
  modo_view::desenhar_texto(cache, q, 50, 60, "\u2588", "segoeuib.ttf", 40, 0x3020FF, 0);
  const auto t = tinta(q);
  const auto *p = &q.bytes[(static_cast<std::size_t>(t.cy()) * q.largura + static_cast<std::size_t>(t.cx())) * 4];
  EXPECT_EQ(p[0], 0xFF);
  EXPECT_EQ(p[1], 0x20);
  EXPECT_EQ(p[2], 0x30);
  for (std::size_t i = 3; i < q.bytes.size(); i += 4) ASSERT_EQ(q.bytes[i], 200);
}

TEST_F(TextoView, FonteAusenteOuForaDoQuadro) {
  auto q = quadro();
  const auto antes = q;
  // A font that cannot be loaded draws nothing: the picture stays equal to its copy.
  modo_view::desenhar_texto(cache, q, 100, 60, "Oi", "Candaraz.ttf", 24, 0xFFFFFF, 0);
  modo_view::desenhar_texto_fallback(cache, q, "Oi", 100, 60, "Candaraz.ttf", 24, 0xFFFFFF, 300);
  EXPECT_EQ(q, antes);
  // Partly outside: clipped, never a fault.
  modo_view::desenhar_texto(cache, q, -10, 2, "Longe demais", "segoeuib.ttf", 30, 0xFFFFFF, 0);
  modo_view::desenhar_texto_fallback(cache, q, "Olá 世界", 395, 118, "segoeuib.ttf", 30, 0xFFFFFF, 1000);
  EXPECT_NE(q, antes);
  EXPECT_EQ(q.bytes.size(), antes.bytes.size());
}

TEST_F(TextoView, FallbackCentradoEEncurtado) {
  // Wide enough: drawn unchanged, centred, CJK through the fallback face.
  auto q = quadro();
  modo_view::desenhar_texto_fallback(cache, q, "Olá 世界", 200, 60, "segoeuib.ttf", 24, 0xFFFFFF, 1000);
  const auto t = tinta(q);
  ASSERT_FALSE(t.vazia());
  EXPECT_NEAR(t.cx(), 200, 2);

  // Too wide: the longest prefix of at least 4 characters that fits with «…».
  const auto face = letra::carregar_fonte(cache, "segoeuib.ttf", 0);
  // Measures with the per-character fallback fonts at the drawing size, since the width depends on
  // which face supplies each glyph.
  const auto largura = [&](const std::string &s) {
    return letra::medir_trechos(letra::fontes_por_caractere(cache, s, face), 24);
  };
  const std::string titulo = "Uma canção com um título bem comprido";
  const double maximo = 180;
  std::string esperado;
  // Works out the expected text independently, dropping one character at a time from the end. At 4
  // characters it stops even if the text is still too wide.
  for (std::size_t n = utf::contar_caracteres(titulo); n >= 4; --n) {
    esperado = utf::prefixo_caracteres(titulo, n) + "\u2026";
    if (largura(esperado) <= maximo || n == 4) break;
  }
  // Makes sure the title really had to be shortened, otherwise the comparison below would prove
  // nothing.
  ASSERT_LT(esperado.size(), titulo.size());
  auto a = quadro(), b = quadro();
  modo_view::desenhar_texto_fallback(cache, a, titulo, 200, 60, "segoeuib.ttf", 24, 0xFFFFFF, maximo);
  // A limit of 1e9 keeps the expected string from being shortened a second time.
  modo_view::desenhar_texto_fallback(cache, b, esperado, 200, 60, "segoeuib.ttf", 24, 0xFFFFFF, 1e9);
  EXPECT_EQ(a, b);
  // The two extra pixels allow for ink that differs slightly from the measured width.
  EXPECT_LE(tinta(a).x1 - tinta(a).x0, static_cast<int64_t>(maximo) + 2);

  // Never below 4 characters: «Abcdefgh» in 10 px becomes «Abcd…».
  auto c = quadro(), d = quadro();
  modo_view::desenhar_texto_fallback(cache, c, "Abcdefgh", 200, 60, "segoeuib.ttf", 24, 0xFFFFFF, 10);
  modo_view::desenhar_texto_fallback(cache, d, "Abcd\u2026", 200, 60, "segoeuib.ttf", 24, 0xFFFFFF, 1e9);
  EXPECT_EQ(c, d);
  // Fewer than 5 characters that do not fit just get «…».
  auto e = quadro(), f = quadro();
  // The minimum of 4 never pads or cuts a shorter text: all three letters stay and the mark is
  // added, although the result exceeds 10 px.
  modo_view::desenhar_texto_fallback(cache, e, "Abc", 200, 60, "segoeuib.ttf", 24, 0xFFFFFF, 10);
  modo_view::desenhar_texto_fallback(cache, f, "Abc\u2026", 200, 60, "segoeuib.ttf", 24, 0xFFFFFF, 1e9);
  EXPECT_EQ(e, f);
}

}  // namespace
