#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "nucleo/letra/capa.h"

namespace {

std::vector<uint8_t> ler(const std::string& nome) {
  std::ifstream f(std::string(PRAVEX_FIXTURES) + "/" + nome, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

ImagemRgba uniforme(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  ImagemRgba im;
  im.largura = w;
  im.altura = h;
  for (uint32_t i = 0; i < w * h; ++i) im.pixels.insert(im.pixels.end(), {r, g, b, 255});
  return im;
}

std::array<uint8_t, 3> rgb(uint32_t bgr) {
  return {static_cast<uint8_t>(bgr), static_cast<uint8_t>(bgr >> 8), static_cast<uint8_t>(bgr >> 16)};
}

TEST(CapaQuadrada, CentroOpacoEFalhas) {
  // 640 x 480, red = column / 4 (0..159), alpha 0: a transparent PNG.
  const std::vector<uint8_t> png = ler("640x480_transparente.png");
  ASSERT_FALSE(png.empty());
  const std::optional<ImagemRgba> q = letra::capa_quadrada(png);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->largura, 480u);
  EXPECT_EQ(q->altura, 480u);
  EXPECT_EQ(q->pixels[0], 80 / 4);         // column 80
  EXPECT_EQ(q->pixels[479 * 4], 559 / 4);  // column 559
  EXPECT_EQ(q->pixels[(479 * 480 + 479) * 4], 559 / 4);
  for (size_t i = 3; i < q->pixels.size(); i += 4) ASSERT_EQ(q->pixels[i], 255);
  EXPECT_FALSE(letra::capa_quadrada(std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(letra::capa_quadrada({}));
}

TEST(CorDaCapa, CasosFixos) {
  EXPECT_EQ(rgb(letra::cor_da_capa(std::nullopt)), (std::array<uint8_t, 3>{255, 154, 107}));
  // Grey (saturation 0) scores 0: the fixed light colour.
  EXPECT_EQ(rgb(letra::cor_da_capa(uniforme(40, 40, 128, 128, 128))), (std::array<uint8_t, 3>{235, 235, 245}));
  // Pure red: hue 0, saturation 1.2 capped to 1, lightness 0.5 raised to 0.62.
  EXPECT_EQ(rgb(letra::cor_da_capa(uniforme(24, 24, 255, 0, 0))), (std::array<uint8_t, 3>{255, 61, 61}));
  EXPECT_EQ(rgb(letra::cor_da_capa(uniforme(100, 100, 255, 0, 0))), (std::array<uint8_t, 3>{255, 61, 61}));
}

TEST(CorDaCapa, EmpatesDeCanalECaixa) {
  // Top half red, bottom half blue: red and blue ranges tie, the later
  // channel (blue) is chosen, so the red pixels (blue 0) sort first and form
  // the first box; both boxes score alike and the first wins: red.
  ImagemRgba im = uniforme(24, 24, 255, 0, 0);
  for (size_t i = 24 * 12; i < 24 * 24; ++i) {
    im.pixels[i * 4] = 0;
    im.pixels[i * 4 + 2] = 255;
  }
  EXPECT_EQ(rgb(letra::cor_da_capa(im)), (std::array<uint8_t, 3>{255, 61, 61}));
  // The same cover always gives the same accent.
  EXPECT_EQ(letra::cor_da_capa(im), letra::cor_da_capa(im));
}

TEST(CorDaCapa, PequenaAreaSaturadaVence) {
  // Three quarters grey, one quarter orange: the cut isolates the orange
  // pixels, whose box alone has saturation. Hue 0.0837, lightness raised to
  // 0.62: (255, 158, 61).
  ImagemRgba im = uniforme(24, 24, 128, 128, 128);
  for (size_t i = 0; i < 144; ++i) {
    im.pixels[i * 4] = 255;
    im.pixels[i * 4 + 2] = 0;
  }
  EXPECT_EQ(rgb(letra::cor_da_capa(im)), (std::array<uint8_t, 3>{255, 158, 61}));
}

TEST(CorHsl, MatizesEVoltas) {
  using C = std::array<uint8_t, 3>;
  EXPECT_EQ(rgb(letra::cor_hsl(0, 0.5f, 1)), (C{255, 0, 0}));
  EXPECT_EQ(rgb(letra::cor_hsl(1.0f / 3, 0.5f, 1)), (C{0, 255, 0}));
  EXPECT_EQ(rgb(letra::cor_hsl(2.0f / 3, 0.5f, 1)), (C{0, 0, 255}));
  EXPECT_EQ(rgb(letra::cor_hsl(0.25f, 0.5f, 0)), (C{127, 127, 127}));
  // Whole turns are dropped, negative hues wrap (up to the last bit of the
  // 32-bit sums, so a byte may move by one).
  EXPECT_EQ(rgb(letra::cor_hsl(1, 0.5f, 1)), (C{255, 0, 0}));
  EXPECT_EQ(rgb(letra::cor_hsl(-1, 0.5f, 1)), (C{255, 0, 0}));
  for (float volta : {2.25f, -0.75f}) {
    const C a = rgb(letra::cor_hsl(volta, 0.6f, 0.8f)), b = rgb(letra::cor_hsl(0.25f, 0.6f, 0.8f));
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1) << volta;
  }
  EXPECT_EQ(rgb(letra::cor_hsl(0, 1, 1)), (C{255, 255, 255}));
  EXPECT_EQ(rgb(letra::cor_hsl(0, 0, 1)), (C{0, 0, 0}));
}

}  // namespace
