/*
 * Checks image resampling from its weights up to finished RGBA pixels, plus the choice of the
 * colour channel with the widest spread. The weight tests pin where each window starts, how many
 * taps it has and that it sums to 1. The pixel tests then rely on that sum for flat colours, exact
 * rounding and clamping.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "nucleo/capa/paleta.h"
#include "nucleo/imagem/redimensionar.h"
#include "testes/apoio/imagens.h"

namespace {

TEST(Pesos, TamanhoDasJanelas) {
  struct Caso {
    uint32_t origem, destino;
    size_t indice, primeiro, quantos;
  };
  // Downscaling by 4: support 4, 24 taps inside, renormalised windows at the
  // edges. Upscaling and scale 1: support 1, six taps.
  const Caso casos[] = {
      {400, 100, 50, 190, 24}, {400, 100, 0, 0, 14}, {400, 100, 99, 386, 14}, {10, 40, 20, 2, 6}, {10, 40, 0, 0, 3},
      {10, 40, 39, 7, 3},      {9, 9, 4, 2, 6},      {9, 9, 0, 0, 4},         {5, 0, 0, 0, 0},
  };
  // The window reaches three source pixels per unit of scale to each side of the centre. For 400
  // to 100, index 50 has its centre at (50 + 0.5) * 4 = 202, so it starts at 202 - 12 = 190; index
  // 0 has its centre at 2, and the part below pixel 0 is cut, leaving 14 taps.
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.origem << "->" << c.destino << " #" << c.indice);
    auto pesos = imagem::pesos_reamostragem(c.origem, c.destino);
    ASSERT_EQ(pesos.size(), c.destino);
    // With destination 0 the list is empty, so indexing it would read out of bounds.
    if (c.destino == 0) continue;
    const auto& e = pesos[c.indice];
    EXPECT_EQ(e.primeiro, c.primeiro);
    ASSERT_EQ(e.pesos.size(), c.quantos);
    EXPECT_NEAR(std::accumulate(e.pesos.begin(), e.pesos.end(), 0.0), 1.0, 1e-12);
  }
}

TEST(Pesos, OrigemVaziaNaoTemPesos) {
  for (const auto& e : imagem::pesos_reamostragem(0, 3)) EXPECT_TRUE(e.pesos.empty());
}

TEST(Redimensionar, MesmoTamanhoDevolveOsMesmosPixels) {
  for (auto [w, h] : {std::pair{1u, 1u}, {7u, 5u}, {64u, 3u}}) {
    // Compared without tolerance: a resize to the same size may not shift a channel by even one
    // unit.
    const ImagemRgba img = apoio::padrao(w, h, w);
    EXPECT_EQ(imagem::redimensionar(img, w, h), img) << w << "x" << h;
  }
}

TEST(Redimensionar, CorLisaFicaLisaEmQualquerTamanho) {
  struct Caso {
    uint32_t w, h, nw, nh;
  };
  for (const Caso& c :
       {Caso{1000, 1000, 360, 360}, {3, 2, 17, 9}, {1, 1, 5, 5}, {50, 50, 1, 1}, {361, 200, 360, 199}}) {
    const auto r = imagem::redimensionar(apoio::lisa(c.w, c.h, 12, 130, 255, 77), c.nw, c.nh);
    ASSERT_EQ(r, apoio::lisa(c.nw, c.nh, 12, 130, 255, 77)) << c.w << "x" << c.h << "->" << c.nw << "x" << c.nh;
  }
}

TEST(Redimensionar, MetadeArredondaParaLongeDoZero) {
  // Two pixels into one: weights exactly 0.5 each, so 0 and 1 give 0.5 -> 1,
  // 10 and 21 give 15.5 -> 16; alpha is filtered like the colours.
  ImagemRgba img;
  img.largura = 2;
  img.altura = 1;
  img.pixels = {0, 10, 254, 0, 1, 21, 255, 255};
  const auto r = imagem::redimensionar(img, 1, 1);
  // Blue gives 254.5 -> 255 and alpha 127.5 -> 128. Rounding halves to even would give 0 for red
  // and 254 for blue.
  EXPECT_EQ(r.pixels, (std::vector<uint8_t>{1, 16, 255, 128}));
}

TEST(Redimensionar, DegrauAmpliadoFicaEntre0E255) {
  // The filter's overshoot at a hard edge is clamped, not wrapped.
  ImagemRgba img = apoio::lisa(8, 1, 0, 0, 0);
  for (size_t x = 4; x < 8; ++x) img.pixels[x * 4] = img.pixels[x * 4 + 1] = 255;
  const auto r = imagem::redimensionar(img, 32, 3);
  bool viu0 = false, viu255 = false, viu_meio = false;
  for (size_t i = 0; i < r.pixels.size(); i += 4) {
    viu0 |= r.pixels[i] == 0;
    viu255 |= r.pixels[i] == 255;
    viu_meio |= r.pixels[i] > 60 && r.pixels[i] < 200;
    EXPECT_EQ(r.pixels[i], r.pixels[i + 1]);
  }
  EXPECT_TRUE(viu0 && viu255 && viu_meio);
  // Both ends of the middle row, far from the edge, must keep the source values.
  EXPECT_EQ(r.pixels[(32 + 0) * 4], 0);
  EXPECT_EQ(r.pixels[(32 + 31) * 4], 255);
}

TEST(Redimensionar, TamanhoZeroOuImagemIncoerente) {
  EXPECT_EQ(imagem::redimensionar(apoio::padrao(4, 4), 0, 3).pixels.size(), 0u);
  ImagemRgba torta = apoio::padrao(4, 4);
  torta.pixels.resize(10);
  // Ten bytes cannot hold 4 x 4 pixels, so the result is a blank picture of the requested size, 2
  // * 2 * 4 = 16 zero bytes.
  EXPECT_EQ(imagem::redimensionar(torta, 2, 2).pixels, std::vector<uint8_t>(16, 0));
}

TEST(CanalMaisLargo, Casos) {
  using capa::Rgb;
  struct Caso {
    std::vector<Rgb> pixels;
    // Channel index, then its maximum minus its minimum: in the first case green spans 200 - 100 =
    // 100 against 10 for red. One pixel or none gives a spread of 0 and index 0.
    capa::CanalLargo esperado;
  };
  const Caso casos[] = {
      {{{10, 200, 30}, {20, 100, 30}}, {1, 100}},
      {{{0, 0, 0}, {50, 50, 10}}, {0, 50}},  // equal red and green: red
      {{{0, 0, 0}, {5, 50, 51}}, {2, 51}},
      {{{9, 9, 9}, {9, 9, 9}}, {0, 0}},
      {{{0, 0, 255}}, {0, 0}},
      {{}, {0, 0}},
  };
  for (const Caso& c : casos) EXPECT_EQ(capa::canal_mais_largo(c.pixels), c.esperado);
}

}  // namespace
