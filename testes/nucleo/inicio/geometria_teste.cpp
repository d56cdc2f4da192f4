#include <gtest/gtest.h>

#include "nucleo/inicio/geometria.h"

namespace {

using inicio::PosicaoCartao;

TEST(Geometria, JanelaPadraoETresLinhas) {
  const auto g = inicio::medir(1040, 684, 1, 220);
  EXPECT_EQ(g.altura_pagina, 640);
  EXPECT_EQ(g.linhas, 2);
  EXPECT_EQ(g.altura_linha, 241);
  EXPECT_EQ(g.largura_conteudo, 820);
  EXPECT_EQ(g.largura_coluna, 244);
  const auto r = inicio::retangulo(g, 1, 1, 1, 1);
  EXPECT_EQ(r.x, 288);
  EXPECT_EQ(r.y, 359);
  EXPECT_EQ(inicio::retangulo(g, 0, 0, 1, 3).largura, 3 * 244 + 24);

  // A page exactly 880 high has three rows; at scale 2 the physical size halves.
  const auto t = inicio::medir(2 * 1040, 2 * (880 + 44), 2, 220);
  EXPECT_EQ(t.linhas, 3);
  EXPECT_DOUBLE_EQ(t.altura_linha, (880.0 - 170) / 3);
  // Smaller windows never go below the designed size.
  const auto p = inicio::medir(500, 300, 1, 72);
  EXPECT_EQ(p.altura_pagina, 640);
  EXPECT_EQ(p.largura_conteudo, 820);
}

TEST(Arrasto, MoverArredondaParaParEPrende) {
  const auto g = inicio::medir(1040, 684, 1, 220);  // column pitch 256, row pitch 253
  const PosicaoCartao mic{"mic", 1, 0, 1, 1};
  struct Caso {
    double dx, dy;
    int32_t l, c;
  };
  const Caso casos[] = {
      {256, 0, 1, 1}, {128, 0, 1, 0},  // 0.5 of a pitch rounds to even
      {384, 0, 1, 2}, {5000, 5000, 1, 2}, {-5000, -5000, 0, 0}, {0, -126.5, 0, 0},
  };
  for (const auto& c : casos) {
    const auto a = inicio::alvo_arrasto(g, mic, 0, c.dx, c.dy);
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, (PosicaoCartao{"mic", c.l, c.c, 1, 1})) << c.dx << "," << c.dy;
  }
  const auto seg = inicio::seguindo_ponteiro(g, mic, 0, 10, -20);
  EXPECT_EQ(seg.x, 42);
  EXPECT_EQ(seg.y, 339);
}

TEST(Arrasto, BordasEscolhemOTamanhoPermitidoMaisProximo) {
  const auto g = inicio::medir(1040, 684, 1, 220);
  const PosicaoCartao midia{"midia", 1, 1, 1, 2};
  // The right edge dragged 1000 px left: drawn 40 px wide, snapped to width 1.
  const auto r = inicio::seguindo_ponteiro(g, midia, 2, -1000, 0);
  EXPECT_EQ(r.largura, 40);
  EXPECT_EQ(r.x, 288);
  EXPECT_EQ(inicio::alvo_arrasto(g, midia, 2, -1000, 0), (PosicaoCartao{"midia", 1, 1, 1, 1}));
  // The left edge keeps the right edge where it is.
  EXPECT_EQ(inicio::alvo_arrasto(g, midia, 1, -256, 0), (PosicaoCartao{"midia", 1, 0, 1, 3}));
  const auto l = inicio::seguindo_ponteiro(g, midia, 1, 1000, 0);
  EXPECT_EQ(l.largura, 40);
  EXPECT_EQ(l.x + l.largura, 288 + 500);
  // Width 3 would run off the grid from column 1: the right edge stops at 2.
  EXPECT_EQ(inicio::alvo_arrasto(g, midia, 2, 300, 0), (PosicaoCartao{"midia", 1, 1, 1, 2}));

  // Canais grows from one wide row to the 2 x 2 square by its bottom edge...
  const auto g3 = inicio::medir(1040, 924, 1, 220);
  const PosicaoCartao canais{"canais", 0, 0, 1, 3};
  EXPECT_EQ(inicio::alvo_arrasto(g3, canais, 4, 0, g3.altura_linha + 12), (PosicaoCartao{"canais", 0, 0, 2, 2}));
  // ... and by its top edge from the second row, the bottom row staying.
  const PosicaoCartao baixo{"canais", 1, 0, 1, 3};
  EXPECT_EQ(inicio::alvo_arrasto(g, baixo, 3, 0, -253), (PosicaoCartao{"canais", 0, 0, 2, 2}));
  const auto t = inicio::seguindo_ponteiro(g, baixo, 3, 0, 1000);
  EXPECT_EQ(t.altura, 40);
  // A kind with one height cannot change it: its height stays.
  EXPECT_EQ(inicio::alvo_arrasto(g, PosicaoCartao{"mic", 0, 0, 1, 1}, 4, 0, 500), (PosicaoCartao{"mic", 0, 0, 1, 1}));
}

}  // namespace
