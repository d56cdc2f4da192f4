#include <gtest/gtest.h>

#include "nucleo/ui/faixa_canais.h"

namespace {

namespace f = ui::faixa_canais;

TEST(FaixaCanais, LarguraEPosicaoDosCartoes) {
  EXPECT_EQ(f::largura_faixa(0, false), 36);
  EXPECT_EQ(f::largura_faixa(0, true), 228);
  EXPECT_EQ(f::largura_faixa(4, true), 996);
  EXPECT_EQ(f::largura_faixa(8, false), 1572);

  struct Caso {
    int i;
    bool arrastando;
    int arrastado, destino;
    double x;
  };
  const Caso casos[] = {
      {2, false, 0, 2, 2 * 192 + 18},  // no drag: every card in its own slot
      {0, true, 0, 2, -4000},          // the dragged card leaves the view
      {2, true, 0, 2, 18},             // the target takes the vacated slot
      {1, true, 0, 2, 192 + 18},       // the others stay
      {0, true, 0, 0, -4000},          // over its own slot: still out of view
      {3, true, 1, -1, 3 * 192 + 18},
  };
  for (const auto& c : casos)
    EXPECT_EQ(f::x_cartao(c.i, c.arrastando, c.arrastado, c.destino), c.x) << c.i << " " << c.destino;
}

// A strip of 4 cards plus the add card (996 px) in the 1040 px window:
// content column 756, area 806, so it may scroll 190 px.
TEST(FaixaCanais, RolagemFicaEntreOLimiteEZero) {
  const double lim = f::limite_rolagem(996, 756);
  EXPECT_EQ(lim, -190);
  EXPECT_EQ(f::limite_rolagem(806, 756), 0);  // exactly fits
  EXPECT_EQ(f::rolar(0, -120, lim), -120);
  EXPECT_EQ(f::rolar(-120, -120, lim), -190);
  EXPECT_EQ(f::rolar(-20, 120, lim), 0);
  EXPECT_EQ(f::rolar(0, -120, 0), 0);  // a strip that fits never scrolls

  // Edges: the page starts at 220, the window ends at 1040.
  EXPECT_EQ(f::rolar_nas_bordas(-100, 220 + 47, 220, 1040, lim), -84);
  EXPECT_EQ(f::rolar_nas_bordas(-100, 220 + 48, 220, 1040, lim), -100);
  EXPECT_EQ(f::rolar_nas_bordas(-100, 1040 - 47, 220, 1040, lim), -116);
  EXPECT_EQ(f::rolar_nas_bordas(-185, 1040 - 1, 220, 1040, lim), -190);
  EXPECT_EQ(f::rolar_nas_bordas(-10, 230, 220, 1040, lim), 0);
}

TEST(FaixaCanais, DestinoSobOPonteiro) {
  // Strip at window x 234 (220 + 14), unscrolled; slot k covers 18 + 192k ..
  // 196 + 192k of the strip.
  struct Caso {
    double x, deslocamento;
    int destino;
  };
  const Caso casos[] = {
      {234 + 17, 0, -1},   // the left margin
      {234 + 18, 0, 0},    // first pixel of card 0
      {234 + 196, 0, 0},   // its last pixel (u = 178)
      {234 + 197, 0, -1},  // the gap
      {234 + 18 + 2 * 192 + 5, 0, 2},
      {234 + 18 + 4 * 192 + 5, 0, -1},  // the add card's slot
      {234 + 18 + 5, -192, 1},          // scrolled by one slot
  };
  for (const auto& c : casos) EXPECT_EQ(f::destino(c.x, 234, c.deslocamento, 4), c.destino) << c.x;
  EXPECT_EQ(f::destino(300, 234, 0, 0), -1);  // no cards at all
}

TEST(FaixaCanais, ArrastoComecaEm10EOSoltarSoDaCartoesAtuais) {
  EXPECT_FALSE(f::comecou_arrasto(5, -4));
  EXPECT_TRUE(f::comecou_arrasto(-6, 4));
  EXPECT_TRUE(f::comecou_arrasto(0, 10));

  EXPECT_EQ(f::destino_ao_soltar(0, 2, 4), 2);
  EXPECT_EQ(f::destino_ao_soltar(1, 1, 4), 1);  // own slot: reported, the receiver ignores it
  EXPECT_EQ(f::destino_ao_soltar(0, -1, 4), -1);
  EXPECT_EQ(f::destino_ao_soltar(0, 5, 5), -1);  // the rows shrank under the drag
  EXPECT_EQ(f::destino_ao_soltar(5, 1, 5), -1);
}

TEST(FaixaCanais, BarraDeRolagem) {
  // A = 756, C = 996.
  EXPECT_NEAR(f::largura_polegar(756, 996), 756.0 * 820 / 1010, 1e-9);
  EXPECT_EQ(f::largura_polegar(756, 100000), 22);
  EXPECT_EQ(f::x_polegar(756, 996, 0), 0);
  EXPECT_NEAR(f::x_polegar(756, 996, -190), 756 - f::largura_polegar(756, 996), 1e-9);
  // The divisor never falls under 1.
  EXPECT_EQ(f::x_polegar(756, 806.5, -0.5), (756 - f::largura_polegar(756, 806.5)) * 0.5);

  EXPECT_EQ(f::deslocamento_da_barra(0, 756, 996), 0);
  EXPECT_EQ(f::deslocamento_da_barra(378, 756, 996), -95);
  EXPECT_EQ(f::deslocamento_da_barra(-40, 756, 996), 0);
  EXPECT_EQ(f::deslocamento_da_barra(2000, 756, 996), -190);
}

}  // namespace
