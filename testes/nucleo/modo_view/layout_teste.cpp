#include <gtest/gtest.h>

#include "apoio_view.h"
#include "nucleo/modo_view/layout.h"

namespace {

using modo_view::calcular_layout;

TEST(LayoutView, LadoOuAbaixoConformeLarguraLetraEPos) {
  // 1600 x 900 at s 1: bottom = 685, wide (1600 > 856).
  const struct {
    double w, h;
    bool letra;
    const char* pos;
    bool lado;
    double centro_x, letra_centro_x;  // NaN letra_centro_x: no lyric area
    int64_t tipo;
  } casos[] = {
      {1600, 900, true, "dir", true, 0.21 * 1600, 0.73 * 1600, 1},
      {1600, 900, true, "esq", true, 0.79 * 1600, 0.27 * 1600, 1},
      {1600, 900, true, "centro", false, 800, 800, 1},
      {700, 900, true, "dir", false, 350, 350, 1},  // narrow: below whatever pos says
      {1600, 900, false, "dir", false, 800, NAN, 0},
  };
  for (const auto& c : casos) {
    const auto l = calcular_layout(c.w, c.h, 1.0, c.letra, false, c.pos);
    SCOPED_TRACE(std::string(c.pos) + " " + std::to_string(c.w));
    EXPECT_EQ(l.lado, c.lado);
    EXPECT_EQ(l.tipo, c.tipo);
    EXPECT_DOUBLE_EQ(l.centro_x, c.centro_x);
    if (!std::isnan(c.letra_centro_x)) {
      EXPECT_NEAR(static_cast<double>(l.letra_x) + static_cast<double>(l.letra_largura) / 2, c.letra_centro_x, 1.0);
    }
  }
}

TEST(LayoutView, AreaAbaixoEMeioTamanho) {
  // Below layout with lyrics: the band starts at area bottom = H - 215 - 110.
  const auto l = calcular_layout(800, 700, 1.0, true, false, "centro");
  EXPECT_EQ(l.letra_y, 700 - 215 - 110);
  EXPECT_EQ(l.letra_altura, 108);
  EXPECT_EQ(l.letra_largura, 770);
  EXPECT_EQ(l.letra_tamanho, 24);
  EXPECT_DOUBLE_EQ(l.meio, 1.84 * l.raio);
  // Without lyrics the cover area reaches down to bottom.
  const auto sem = calcular_layout(800, 700, 1.0, false, true, "centro");
  EXPECT_DOUBLE_EQ(sem.centro_y, (38 + (700 - 215)) / 2.0);
  EXPECT_DOUBLE_EQ(sem.meio, 0.56 * sem.lado_capa);
}

struct Reconstrucao : ::testing::Test {
  apoio_view::Sessao s;
};

TEST_F(Reconstrucao, AlvosDaListaPrincipalEExtremosDaBarra) {
  s.abrir();
  auto& e = s.e();
  modo_view::reconstruir(e, 902, 692, modo_view::agora(e));
  ASSERT_EQ(e.alvos.size(), 12u);
  for (size_t k = 0; k < e.alvos.size(); ++k) EXPECT_EQ(e.alvos[k].codigo, k) << k;
  // Close: the rightmost 46 px of the 38 px strip.
  EXPECT_EQ(e.alvos[0].x0, 902 - 46);
  EXPECT_EQ(e.alvos[0].y1, 38);
  // half = min(560, floor(0.84 W)) / 2 = 280.
  EXPECT_EQ(e.barra_x0, 451 - 280 + 50);
  EXPECT_EQ(e.barra_x1, 451 + 280 - 50);
  EXPECT_EQ(e.alvos[11].y0, 692 - 146);
  EXPECT_TRUE(s.janela->camadas[1].visivel);
  EXPECT_FALSE(e.relayout);
}

TEST_F(Reconstrucao, MudancaDeAjusteDeslizaETamanhoNovoSalta) {
  s.abrir();
  auto& e = s.e();
  const double t0 = modo_view::agora(e);
  modo_view::reconstruir(e, 1600, 900, t0);
  const auto antes = e.atual;
  (*e.cfg_view)["pos"] = "dir";
  e.animar_proximo = true;
  modo_view::reconstruir(e, 1600, 900, t0);
  ASSERT_TRUE(modo_view::animando(e));
  modo_view::passo_layout(e, t0 + 0.225, 0.016);  // t = 0.5: eased halfway
  EXPECT_NEAR(e.atual.centro_x, (antes.centro_x + e.alvo.centro_x) / 2, 1e-9);
  EXPECT_EQ(e.fade_letra, 0);
  EXPECT_FALSE(s.janela->camadas[3].visivel);
  modo_view::passo_layout(e, t0 + 0.45, 0.016);
  EXPECT_FALSE(modo_view::animando(e));
  EXPECT_EQ(e.atual.centro_x, e.alvo.centro_x);
  // The lyric line then fades in over 0.3 s.
  modo_view::passo_layout(e, t0 + 0.6, 0.15);
  EXPECT_DOUBLE_EQ(e.fade_letra, 0.5);
  // A size change during a glide ends it at once on the new layout.
  (*e.cfg_view)["pos"] = "esq";
  e.animar_proximo = true;
  modo_view::reconstruir(e, 1600, 900, t0 + 1);
  ASSERT_TRUE(modo_view::animando(e));
  modo_view::reconstruir(e, 1400, 900, t0 + 1.1);
  EXPECT_FALSE(modo_view::animando(e));
  EXPECT_EQ(e.atual, e.alvo);
}

}  // namespace
