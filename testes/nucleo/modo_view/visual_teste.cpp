#include <gtest/gtest.h>

#include "apoio_view.h"
#include "modo_view/camadas.h"
#include "modo_view/visual.h"

namespace {

struct Visual : ::testing::Test {
  apoio_view::Sessao s;
  void SetUp() override { s.abrir(); }
  modo_view::EstadoModoView& e() { return s.e(); }
};

TEST_F(Visual, BatidaPedeGraveAcimaDaMediaEIntervalo) {
  auto& est = e();
  const double t = modo_view::agora(est);
  est.ultima_batida = t - 1;
  est.grave_medio = 0.3;
  est.midia.grave = 0.5;  // 0.5 > 1.275 x 0.3 with sens 55
  (void)modo_view::passo_visual(est, t, 0.016);
  ASSERT_EQ(est.ondas.size(), 1u);
  EXPECT_DOUBLE_EQ(est.ondas[0].second, 0.7);
  EXPECT_EQ(est.flash, std::pow(0.12, 0.016));
  (void)modo_view::passo_visual(est, t + 0.2, 0.016);
  EXPECT_EQ(est.ondas.size(), 1u);  // 0.2 s after the last beat
  est.grave_medio = 0;
  est.midia.grave = 0.18;
  (void)modo_view::passo_visual(est, t + 5, 0.016);
  EXPECT_EQ(est.ondas.size(), 1u);
}

TEST_F(Visual, BarrasEspelhadasESuavizadas) {
  auto& est = e();
  est.midia.barras.assign(60, 0);
  est.midia.barras[0] = 1;
  est.midia.barras[59] = 0.5;
  (void)modo_view::passo_visual(est, modo_view::agora(est), 0.033);
  const double sobe = 1 - std::exp(-16 * 0.033);
  EXPECT_DOUBLE_EQ(est.barras[0], sobe);
  EXPECT_DOUBLE_EQ(est.barras[119], sobe);
  EXPECT_DOUBLE_EQ(est.barras[59], 0.5 * sobe);
  EXPECT_DOUBLE_EQ(est.barras[60], 0.5 * sobe);
}

TEST_F(Visual, PausaApagaEmQuatroDecimosERegraDeOcio) {
  auto& est = e();
  const double t = modo_view::agora(est);
  est.midia.tocando = true;
  (void)modo_view::passo_visual(est, t, 0.2);
  (void)modo_view::passo_visual(est, t + 0.2, 0.2);
  EXPECT_DOUBLE_EQ(est.nivel_tocar, 1.0);
  const double rot = est.rotacao;
  EXPECT_NEAR(rot, 0.4 * 30 / 100 * 1.2, 1e-12);
  est.midia.tocando = false;
  EXPECT_FALSE(modo_view::passo_visual(est, t + 0.4, 0.2));
  EXPECT_FALSE(modo_view::passo_visual(est, t + 0.6, 0.2));  // level reaches 0 in this step
  EXPECT_EQ(est.nivel_tocar, 0);
  EXPECT_TRUE(modo_view::passo_visual(est, t + 0.8, 0.2));
  EXPECT_EQ(est.rotacao, rot);
}

TEST(CamadasView, TemposECorDaLetra) {
  EXPECT_EQ(modo_view::tempo_texto(0), "0:00");
  EXPECT_EQ(modo_view::tempo_texto(61), "1:01");
  EXPECT_EQ(modo_view::tempo_texto(3725), "62:05");
  const struct {
    const char* cor;
    uint32_t esperado;
  } casos[] = {{"#ff8800", 0x0088FF}, {"ff8800", 0xFFFFFF}, {"capa", 0x123456}, {"#gg0000", 0xFFFFFF},
               {"#A0b0C0ff", 0xC0B0A0}, {"", 0xFFFFFF}};
  for (const auto& c : casos) EXPECT_EQ(modo_view::cor_letra(c.cor, 0x123456), c.esperado) << c.cor;
}

}  // namespace
