#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "apoio_view.h"
#include "nucleo/modo_view/camadas.h"
#include "nucleo/modo_view/visual.h"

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
  } casos[] = {{"#ff8800", 0x0088FF}, {"ff8800", 0xFFFFFF},    {"capa", 0x123456},
               {"#gg0000", 0xFFFFFF}, {"#A0b0C0ff", 0xC0B0A0}, {"", 0xFFFFFF}};
  for (const auto& c : casos) EXPECT_EQ(modo_view::cor_letra(c.cor, 0x123456), c.esperado) << c.cor;
}

}  // namespace

namespace {

// The blend as a pixel at a time: an empty pixel skipped, R, G, B rounded
// towards the map, alpha untouched.
void misturar_px_a_px(uint8_t* d, const uint8_t* s, const uint8_t* brilho, const uint8_t* forma, size_t n) {
  auto um = [](uint8_t* p, const uint8_t* m, uint32_t g) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t t = m[k] * g + p[k] * (255 - g);
      p[k] = static_cast<uint8_t>((t + ((t + 128) >> 8) + 128) >> 8);
    }
  };
  for (size_t i = 0; i < n; ++i) {
    const uint32_t g = brilho[i], m = forma[i];
    if (!g && !m) continue;
    const uint32_t cg = g * 7 >= 1275 ? 255 : (g * 7 * 3277) >> 14;
    um(d + i * 4, s + i * 4, cg);
    um(d + i * 4, s + i * 4, m);
  }
}

}  // namespace

TEST(MisturaVisual, MesmosBytesQuePixelAPixel) {
  // Every weight pair from a small set on every pixel, over lengths that end
  // inside, at and past the block the fast path works in; the extreme bytes
  // are among the pixels.
  const uint8_t pesos[] = {0, 1, 2, 127, 128, 181, 182, 254, 255};
  uint32_t x = 12345;
  auto aleatorio = [&x] {
    x = x * 1103515245u + 12345u;
    return static_cast<uint8_t>(x >> 16);
  };
  for (size_t n : {1u, 255u, 256u, 257u, 700u}) {
    std::vector<uint8_t> quadro(n * 4), mapa(n * 4), brilho(n), forma(n);
    for (size_t i = 0; i < n * 4; ++i) {
      quadro[i] = i % 11 == 0 ? 255 : i % 13 == 0 ? 0 : aleatorio();
      mapa[i] = i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : aleatorio();
    }
    for (size_t i = 0; i < n; ++i) {
      brilho[i] = pesos[i % std::size(pesos)];
      forma[i] = pesos[(i / std::size(pesos)) % std::size(pesos)];
    }
    // Stretches where only one weight, or neither, is there: the glow's
    // edge beyond the bars and the empty corners.
    for (size_t i = 0; i < n; ++i) {
      if (i >= 40 && i < 140) brilho[i] = 0;
      if (i >= 200 && i < 330) forma[i] = 0;
      if (i >= 450 && i < 600) brilho[i] = forma[i] = 0;
    }
    auto esperado = quadro;
    misturar_px_a_px(esperado.data(), mapa.data(), brilho.data(), forma.data(), n);
    modo_view::misturar_visual(quadro.data(), mapa.data(), brilho.data(), forma.data(), n);
    EXPECT_EQ(quadro, esperado) << n << " pixels";
  }
}
