#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "apoio_render.h"
#include "nucleo/widget/visualizador.h"

namespace {

using widget::motor::Cor;

TEST(CorWidget, LerCor) {
  const Cor destaque{1, 2, 3};
  struct Caso {
    const char* texto;
    Cor esperada;
  };
  for (const auto& caso :
       {Caso{"capa", destaque}, Caso{"#c77bff", {0xc7, 0x7b, 0xff}}, Caso{"#C77BFFzz", {0xc7, 0x7b, 0xff}},
        Caso{"#12345", {255, 255, 255}}, Caso{"#12g456", {255, 255, 255}}, Caso{"123456a", {255, 255, 255}},
        Caso{"#-12345", {255, 255, 255}}, Caso{"", {255, 255, 255}}}) {
    EXPECT_EQ(widget::modelo::ler_cor(caso.texto, destaque), caso.esperada) << caso.texto;
  }
}

// From a map of three bytes a pixel: every length around the steps of
// eight and the ten pixels a step needs left, off them too, and a map that
// ends where the pixels do (nothing read past it).
TEST(CorWidget, CorRgbComAlfa) {
  for (size_t n : {0u, 1u, 7u, 9u, 10u, 11u, 17u, 18u, 19u, 67u}) {
    for (size_t inicio : {0u, 3u}) {
      std::vector<uint8_t> m(3 * (n + inicio)), a(n + inicio), h(n + inicio), v(4 * (n + inicio), 0xab);
      for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(i * 37 + 11);
      for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i * 73 + 5), h[i] = static_cast<uint8_t>(i * 151);
      widget::motor::cor_rgb_com_alfa(m.data() + 3 * inicio, a.data() + inicio, h.data() + inicio,
                                      v.data() + 4 * inicio, n);
      for (size_t i = 0; i < n + inicio; ++i) {
        SCOPED_TRACE(testing::Message() << "n " << n << ", início " << inicio << ", pixel " << i);
        const std::array<uint8_t, 4> esperado =
            i < inicio ? std::array<uint8_t, 4>{0xab, 0xab, 0xab, 0xab}
                       : std::array<uint8_t, 4>{m[3 * i], m[3 * i + 1], m[3 * i + 2], std::max(a[i], h[i])};
        EXPECT_EQ((std::array{v[4 * i], v[4 * i + 1], v[4 * i + 2], v[4 * i + 3]}), esperado);
      }
    }
  }
}

// A shadow of one colour over the visual's row: for every pair of alphas
// (one row of destination alphas per source alpha, off the eight-pixel
// steps), the bytes pil::colar gives for the same pixels as RGBA.
TEST(CorWidget, ColarCorIgualAColar) {
  for (const Cor cor : {Cor{8, 4, 12}, Cor{255, 0, 255}}) {
    for (int sa = 0; sa < 256; ++sa) {
      const size_t n = 256 + 5;
      ImagemPil destino = pil::imagem_de_bytes(std::vector<uint8_t>(n * 4), n, 1, 4);
      ImagemPil origem = pil::imagem_de_bytes(std::vector<uint8_t>(n * 4), n, 1, 4);
      std::vector<uint8_t> alfas(n);
      for (size_t i = 0; i < n; ++i) {
        const auto da = static_cast<uint8_t>(i < 256 ? i : 255 - i);
        destino.bytes[i * 4] = static_cast<uint8_t>(i * 37 + sa);
        destino.bytes[i * 4 + 1] = static_cast<uint8_t>(i * 91);
        destino.bytes[i * 4 + 2] = static_cast<uint8_t>(255 - i);
        destino.bytes[i * 4 + 3] = da;
        // Now and then a transparent pixel amid the others.
        alfas[i] = i % 11 == 3 ? 0 : static_cast<uint8_t>(sa);
        origem.bytes[i * 4] = cor[0];
        origem.bytes[i * 4 + 1] = cor[1];
        origem.bytes[i * 4 + 2] = cor[2];
        origem.bytes[i * 4 + 3] = alfas[i];
      }
      ImagemPil esperado = destino;
      pil::colar(esperado, origem, 0, 0);
      widget::motor::colar_cor(destino.bytes.data() + 4, alfas.data() + 1, cor, n - 1);
      pil::colar(destino, origem, 0, 0, pil::Recorte{0, 0, 1, 1});
      ASSERT_EQ(destino.bytes, esperado.bytes) << "alfa " << sa << ", cor " << int{cor[0]};
    }
  }
}

TEST(CorWidget, HslParaRgb) {
  const auto [r, g, b] = widget::motor::hsl_para_rgb(0, 0.5, 1);  // pure red
  EXPECT_DOUBLE_EQ(r, 1);
  EXPECT_DOUBLE_EQ(g, 0);
  EXPECT_DOUBLE_EQ(b, 0);
  const auto [cr, cg, cb] = widget::motor::hsl_para_rgb(0.3, 0.4, 0);
  EXPECT_EQ(cr, 0.4);
  EXPECT_EQ(cg, 0.4);
  EXPECT_EQ(cb, 0.4);
  // A negative hue wraps: -1/3 is the same as 2/3 (blue).
  EXPECT_DOUBLE_EQ(widget::motor::canal_hue(0, 1, -1.0 / 3 + 1e-9), widget::motor::canal_hue(0, 1, 2.0 / 3 + 1e-9));
}

struct Barras : ::testing::Test {
  widget::motor::EstadoRender r = widget::perf::novo_estado_render();
  widget::modelo::ConfigWidget c = widget::modelo::padrao_config_widget();
  widget::motor::EstadoWidget est;
};

TEST_F(Barras, QuantidadeEEspelho) {
  for (auto [qtd, n] : {std::pair{120.0, 120u}, {3.0, 8u}, {120.9, 120u}, {NAN, 8u}}) {
    c.qtd = qtd;
    widget::motor::suavizar_barras(r, c, est, 0.033, 1);
    EXPECT_EQ(r.barras.size(), n) << qtd;
  }
  // 60 input bars into 120: bars 0 and 119 take band 0, bar 59 band 59.
  c.qtd = 120;
  est.barras.assign(60, 0);
  est.barras[0] = 1;
  est.barras[59] = 0.5;
  r.barras.assign(120, 0);
  widget::motor::suavizar_barras(r, c, est, 1e3, 1);  // a long step lands on the targets
  EXPECT_NEAR(r.barras[0], 1, 1e-9);
  EXPECT_NEAR(r.barras[119], 1, 1e-9);
  EXPECT_NEAR(r.barras[59], 0.5, 1e-9);
  EXPECT_NEAR(r.barras[60], 0.5, 1e-9);
  EXPECT_NEAR(r.barras[30], 0, 1e-9);
}

TEST_F(Barras, SobeRapidoEDesceDevagar) {
  c.qtd = 8;
  est.barras = {1};
  widget::motor::suavizar_barras(r, c, est, 0.033, 1);
  EXPECT_NEAR(r.barras[0], 1 - std::exp(-16 * 0.033), 1e-12);
  r.barras.assign(8, 1);
  est.barras = {0};
  widget::motor::suavizar_barras(r, c, est, 0.033, 1);
  EXPECT_NEAR(r.barras[0], std::exp(-7 * 0.033), 1e-12);
  // No input bars: every bar falls towards 0.
  est.barras.clear();
  widget::motor::suavizar_barras(r, c, est, 0.033, 1);
  EXPECT_LT(r.barras[3], std::exp(-7 * 0.033));
}

TEST_F(Barras, OndasDoGrave) {
  est.grave = 0.5;
  widget::motor::suavizar_barras(r, c, est, 0.033, 10);
  ASSERT_EQ(r.ondas.size(), 1u);
  EXPECT_DOUBLE_EQ(r.ondas[0].second, 0.7);
  EXPECT_NEAR(r.ondas[0].first, 0.7 * 0.033, 1e-12);
  // Too soon and not above 1.27 x the risen average: no new wave.
  widget::motor::suavizar_barras(r, c, est, 0.033, 10.2);
  EXPECT_EQ(r.ondas.size(), 1u);
  est.grave = 0.9;
  widget::motor::suavizar_barras(r, c, est, 0.033, 10.3);
  EXPECT_EQ(r.ondas.size(), 2u);
  // Waves age out after about 1 / 0.7 s.
  est.grave = 0;
  for (int i = 0; i < 10; ++i) widget::motor::suavizar_barras(r, c, est, 0.2, 11 + i);
  EXPECT_TRUE(r.ondas.empty());
  // Waves off: none.
  c.ondas = false;
  est.grave = 1;
  widget::motor::suavizar_barras(r, c, est, 0.033, 100);
  EXPECT_TRUE(r.ondas.empty());
}

TEST_F(Barras, NivelEResultado) {
  est.tocando = true;
  est.titulo = "Faixa";
  EXPECT_TRUE(widget::motor::suavizar_barras(r, c, est, 0.2, 1));
  EXPECT_DOUBLE_EQ(r.nivel, 0.5);
  EXPECT_NEAR(r.rotacao, 30 * 0.2 / 100 * 1.2, 1e-12);
  EXPECT_NEAR(r.angulo_capa, 34 * 0.2, 1e-12);
  widget::motor::suavizar_barras(r, c, est, 0.2, 1.2);
  EXPECT_DOUBLE_EQ(r.nivel, 1);
  // Paused with "vu": fades out in 0.4 s, then nothing moves.
  est.tocando = false;
  widget::motor::suavizar_barras(r, c, est, 0.2, 1.4);
  widget::motor::suavizar_barras(r, c, est, 0.2, 1.6);
  EXPECT_DOUBLE_EQ(r.nivel, 0);
  EXPECT_FALSE(widget::motor::suavizar_barras(r, c, est, 0.2, 1.8));
  const double angulo = r.angulo_capa;
  widget::motor::suavizar_barras(r, c, est, 0.2, 2);
  EXPECT_EQ(r.angulo_capa, angulo);
  // "nada" with a title keeps the ring.
  c.pausa = "nada";
  widget::motor::suavizar_barras(r, c, est, 0.2, 2.2);
  EXPECT_DOUBLE_EQ(r.nivel, 0.5);
  // Playing a turning disc redraws even with the ring off.
  c.estilo = "off";
  c.forma = "disco";
  est.tocando = true;
  r.nivel = 1;
  EXPECT_TRUE(widget::motor::suavizar_barras(r, c, est, 0.01, 3));
}

TEST(Visualizador, PontosComBarrasZeradasFicamNoRaioMaisSeis) {
  const std::vector<double> barras(120, 0.0);  // thin enough a pen: width 2
  const double r = 40, c = 60;
  const auto img = widget::mascaras::desenhar_visualizador(barras, {}, "pontos", 120, r, c, 0, 1, 1, 1);
  ASSERT_EQ(img.largura, 120u);
  // Bar 0 points straight up: the dot sits at radius r + 6 = 46.
  auto a = [&](size_t x, size_t y) { return img.bytes[y * 120 + x]; };
  EXPECT_GT(a(60, 60 - 46), 150);
  EXPECT_EQ(a(60, 60 - 40), 0);
  EXPECT_EQ(a(60, 60), 0);
  // "barras" draws from 0.86 r outwards.
  const auto linhas = widget::mascaras::desenhar_visualizador(barras, {}, "barras", 120, r, c, 0, 1, 1, 1);
  EXPECT_GT(linhas.bytes[(60 - 40) * 120 + 60], 200);
  EXPECT_EQ(linhas.bytes[(60 - 30) * 120 + 60], 0);
  // "off" draws nothing, and a low level hides the ring; waves still show.
  const auto off = widget::mascaras::desenhar_visualizador(barras, {}, "off", 120, r, c, 0, 1, 1, 1);
  EXPECT_EQ(std::count(off.bytes.begin(), off.bytes.end(), 0), 120 * 120);
  const std::vector<std::pair<double, double>> ondas{{0.5, 1.0}};
  const auto onda = widget::mascaras::desenhar_visualizador(barras, ondas, "off", 120, r, c, 0, 1, 1, 1);
  EXPECT_LT(std::count(onda.bytes.begin(), onda.bytes.end(), 0), 120 * 120);
}

}  // namespace
