#include <gtest/gtest.h>

#include "nucleo/capa/paleta.h"

namespace {

using capa::Rgb;

TEST(CorteMediano, OrdemDasCaixasEEmpates) {
  // Two boxes of 2 tie: the last one is split; taken out by moving the last
  // box into its place, its halves appended.
  const std::vector<Rgb> p{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
  EXPECT_EQ(capa::corte_mediano(p, 3), (std::vector<Rgb>{{5, 0, 0}, {20, 0, 0}, {30, 0, 0}}));
  // Splitting on green (widest) keeps equal values in their order.
  const std::vector<Rgb> q{{9, 50, 0}, {1, 0, 0}, {5, 50, 0}, {3, 0, 0}};
  EXPECT_EQ(capa::corte_mediano(q, 2), (std::vector<Rgb>{{2, 0, 0}, {7, 50, 0}}));
}

TEST(CorteMediano, MediaTruncadaECaixasIndivisiveis) {
  EXPECT_EQ(capa::corte_mediano(std::vector<Rgb>{{1, 2, 3}, {2, 2, 2}}, 1), (std::vector<Rgb>{{1, 2, 2}}));
  // Uniform boxes are not split further, so fewer colours than allowed.
  const std::vector<Rgb> dois{{0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {255, 0, 0}};
  EXPECT_EQ(capa::corte_mediano(dois, 64), (std::vector<Rgb>{{0, 0, 0}, {255, 0, 0}}));
  EXPECT_TRUE(capa::corte_mediano({}, 64).empty());
  std::vector<Rgb> muitos;
  for (int i = 0; i < 1000; ++i) muitos.push_back({uint8_t(i), uint8_t(i * 7), uint8_t(i * 13)});
  EXPECT_EQ(capa::corte_mediano(muitos, 64).size(), 64u);
}

TEST(Difusao, ErroVaiParaOsVizinhos) {
  const std::vector<Rgb> preto_branco{{0, 0, 0}, {255, 255, 255}};
  struct Caso {
    uint32_t w, h;
    std::vector<Rgb> pixels, paleta;
    std::vector<uint8_t> esperado;
  };
  const Caso casos[] = {
      // 100 goes to black; 7/16 of its error makes the right one 143.75: white.
      {2, 1, {{100, 100, 100}, {100, 100, 100}}, preto_branco, {0, 1}},
      // Below gets 5/16: 131.25, nearer white.
      {1, 2, {{100, 100, 100}, {100, 100, 100}}, preto_branco, {0, 1}},
      // Below-left gets 3/16: 100 + 18.75 stays black.
      {2, 2, {{0, 0, 0}, {100, 100, 100}, {100, 100, 100}, {0, 0, 0}}, preto_branco, {0, 0, 0, 0}},
      // Equal distances: the first entry.
      {1, 1, {{100, 100, 100}}, {{0, 0, 0}, {200, 200, 200}}, {0}},
      {1, 1, {{100, 100, 100}}, {{200, 200, 200}, {0, 0, 0}}, {0}},
  };
  for (const Caso& c : casos) EXPECT_EQ(capa::difundir(c.pixels, c.w, c.h, c.paleta), c.esperado);
}

TEST(Rgb565, Bits) {
  EXPECT_EQ(capa::rgb565({255, 255, 255}), 0xFFFF);
  EXPECT_EQ(capa::rgb565({255, 0, 0}), 0xF800);
  EXPECT_EQ(capa::rgb565({0, 255, 0}), 0x07E0);
  EXPECT_EQ(capa::rgb565({0, 0, 255}), 0x001F);
  EXPECT_EQ(capa::rgb565({7, 3, 7}), 0x0000);
  EXPECT_EQ(capa::rgb565({8, 4, 8}), 0x0821);
}

}  // namespace
