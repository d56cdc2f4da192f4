/*
 * Checks the geometry of two popup panels in ui::paineis: where the choice list opens relative to
 * its anchor, how its wheel and scroll handle move it, and how the notification list scrolls. All
 * functions are pure, so the tests carry the offset from call to call themselves. The choice
 * list's offset runs from 0 down to negative values, while the notification offset grows upward
 * from 0.
 */
#include <gtest/gtest.h>

#include "nucleo/ui/paineis.h"

namespace {

using ui::janela::Retangulo;
namespace p = ui::paineis;

// The panel opens 4 px below the anchor and is 10 px taller than its rows: y = 100 + 34 + 4 = 138,
// height 200 + 10. Right alignment gives x = 300 + 160 - 250 = 210. Near the bottom it moves up to
// 684 - 210 - 4 = 470. The 4 px start wins when the window is too small.
TEST(PainelEscolha, LarguraAlinhamentoEMargensDaJanela) {
  struct Caso {
    const char* nome;
    int tipo;
    Retangulo ancora;
    double itens, janela_l, janela_a;
    Retangulo esperado;
  };
  const Caso casos[] = {
      {"fonte: a largura da âncora, sem mínimo", 102, {300, 100, 160, 34}, 200, 1040, 684, {300, 138, 160, 210}},
      {"canal 2: 250, borda esquerda", 1, {300, 100, 160, 34}, 200, 1040, 684, {300, 138, 250, 210}},
      {"canal 3: 250, borda direita", 3, {300, 100, 160, 34}, 200, 1040, 684, {210, 138, 250, 210}},
      {"canal extra: borda direita", 4, {700, 100, 158, 42}, 200, 1040, 684, {608, 146, 250, 210}},
      {"microfones: esquerda", 101, {252, 228, 350, 48}, 200, 1040, 684, {252, 280, 350, 210}},
      {"âncora à direita: 4 px dentro", 100, {900, 100, 420, 46}, 200, 1040, 684, {616, 150, 420, 210}},
      {"janela estreita: começa em 4", 100, {900, 100, 420, 46}, 200, 400, 684, {4, 150, 420, 210}},
      {"âncora à esquerda de tudo", 3, {-50, 100, 100, 34}, 200, 1040, 684, {4, 138, 250, 210}},
      {"perto do fundo: sobe", 101, {252, 600, 350, 48}, 200, 1040, 684, {252, 470, 350, 210}},
      {"janela baixa: começa em 4", 101, {252, 600, 350, 48}, 200, 1040, 100, {252, 4, 350, 210}},
      {"lista vazia: 10 px", 101, {252, 228, 350, 48}, 0, 1040, 684, {252, 280, 350, 10}},
      {"392 px inteiros", 101, {252, 10, 350, 48}, 392, 1040, 684, {252, 62, 350, 402}},
      {"lista longa: 402", 101, {252, 10, 350, 48}, 1000, 1040, 684, {252, 62, 350, 402}},
  };
  for (const auto& c : casos) {
    const Retangulo r = p::colocar_escolha(c.tipo, c.ancora, c.itens, c.janela_l, c.janela_a);
    EXPECT_DOUBLE_EQ(r.x, c.esperado.x) << c.nome;
    EXPECT_DOUBLE_EQ(r.y, c.esperado.y) << c.nome;
    EXPECT_DOUBLE_EQ(r.largura, c.esperado.largura) << c.nome;
    EXPECT_DOUBLE_EQ(r.altura, c.esperado.altura) << c.nome;
  }
}

TEST(PainelEscolha, RodaEmPassosDe28DentroDaLista) {
  // 1000 px of rows: visible 400, content 1008, between 0 and -608.
  double d = 0;
  d = p::rolar_escolha(d, 120, 400, 1008);
  EXPECT_EQ(d, 0) << "up at the top";
  // 21 steps of 28 reach -588; a full 22nd would give -616, past the end at 400 - 1008 = -608.
  for (int i = 0; i < 21; ++i) d = p::rolar_escolha(d, -120, 400, 1008);
  EXPECT_EQ(d, -588);
  d = p::rolar_escolha(d, 0, 400, 1008);  // no vertical delta: down
  EXPECT_EQ(d, -608) << "the last step stops at the end";
  // Only the sign of the delta counts, so -1 and 1 each ask for a full step.
  EXPECT_EQ(p::rolar_escolha(d, -1, 400, 1008), -608);
  EXPECT_EQ(p::rolar_escolha(d, 1, 400, 1008), -580);
  // 392 px rows fit; 393 scroll by at most 1 px.
  EXPECT_EQ(p::rolar_escolha(0, -120, 400, 400), 0);
  EXPECT_EQ(p::rolar_escolha(0, -120, 400, 401), -1);
}

// The handle's height is visible squared over content: 400 * 400 / 1008 = 158.73. For 20000 px
// that would be 8, so the minimum applies.
TEST(PainelEscolha, AlcaEArrasto) {
  const auto topo = p::alca_escolha(0, 400, 1008);
  EXPECT_NEAR(topo.altura, 158.73, 0.01);
  EXPECT_DOUBLE_EQ(topo.y, 1);
  EXPECT_NEAR(p::alca_escolha(-608, 400, 1008).y, 242.27, 0.01);
  EXPECT_EQ(p::alca_escolha(0, 400, 20000).altura, 30) << "never shorter than 30";
  // Dragging by the pointer's distance times content / visible, kept inside.
  EXPECT_DOUBLE_EQ(p::arrastar_alca_escolha(0, 10, 400, 1008), -25.2);
  EXPECT_EQ(p::arrastar_alca_escolha(-600, 100, 400, 1008), -608);
  EXPECT_EQ(p::arrastar_alca_escolha(-20, -100, 400, 1008), 0);
}

TEST(PainelNotificacoes, RodaEmPassosDe30AteOExcesso) {
  EXPECT_EQ(p::rolar_notificacoes(0, -120, 560), 0) << "560 px fit";
  double r = 0;
  for (int i = 0; i < 5; ++i) r = p::rolar_notificacoes(r, -120, 700);
  // The limit is the excess over the 560 px that fit: 700 - 560 = 140.
  EXPECT_EQ(r, 140) << "five steps end at 140, not 150";
  EXPECT_EQ(p::rolar_notificacoes(r, 120, 700), 110);
  EXPECT_EQ(p::rolar_notificacoes(0, 0, 700), 30) << "no vertical delta: down";
  EXPECT_EQ(p::rolar_notificacoes(0, 120, 700), 0);
}

}  // namespace
