#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/widget/capa.h"

namespace {

using widget::cobertura_forma;

std::array<uint8_t, 4> px(const std::vector<uint8_t>& carga, size_t v, size_t x, size_t y) {
  const uint8_t* p = carga.data() + (y * v + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(CoberturaForma, CirculoEQuadrado) {
  EXPECT_DOUBLE_EQ(cobertura_forma(5, 5, 10, false, 0), 1);
  EXPECT_DOUBLE_EQ(cobertura_forma(10, 5, 10, false, 0), 0.5);  // on the edge
  EXPECT_DOUBLE_EQ(cobertura_forma(11, 5, 10, false, 0), 0);
  EXPECT_NEAR(cobertura_forma(10.2, 5, 10, false, 0), 0.3, 1e-12);
  // The corner of a square with radius 2 is cut; its edge middle is not.
  EXPECT_DOUBLE_EQ(cobertura_forma(0.5, 5, 10, true, 2), 1);
  EXPECT_DOUBLE_EQ(cobertura_forma(0.5, 0.5, 10, true, 0), 1);
  EXPECT_DOUBLE_EQ(cobertura_forma(0.1, 0.1, 10, true, 2), 0);
  // (0.5, 0.5) with corner 2: distance hypot(1.5, 1.5) - 2 from the arc.
  EXPECT_NEAR(cobertura_forma(0.5, 0.5, 10, true, 2), 0.5 - (std::sqrt(4.5) - 2), 1e-12);
  EXPECT_DOUBLE_EQ(cobertura_forma(0.5, 0.5, 10, false, 0), 0);
}

TEST(PrepararCapa, LadoMinimoEEspera) {
  for (double r : {0.0, -5.0, std::nan(""), 3.7}) {
    const auto c = widget::preparar_capa(std::nullopt, "redonda", 0, false, r, 0);
    EXPECT_EQ(c.cabecalho["w"], 8u) << r;
    EXPECT_TRUE(c.cabecalho["sombra"].is_null());
    ASSERT_EQ(c.carga.size(), 8u * 8 * 5);
  }
  // r 3.7 -> 2 * 3 = 6 -> raised to 8; r 4.9 -> 8; r 5.5 -> 10.
  EXPECT_EQ(widget::preparar_capa(std::nullopt, "", 0, false, 5.5, 0).cabecalho["w"], 10u);
  const auto c = widget::preparar_capa(std::nullopt, "redonda", 0, false, 10, 0);
  ASSERT_EQ(c.cabecalho["w"], 20u);
  // Placeholder colour inside, cut to the circle: alpha is the mask.
  EXPECT_EQ(px(c.carga, 20, 10, 10), (std::array<uint8_t, 4>{42, 22, 80, 255}));
  EXPECT_EQ(px(c.carga, 20, 0, 0)[3], 0);
  const uint8_t* mascara = c.carga.data() + 20 * 20 * 4;
  for (size_t i = 0; i < 400; ++i) EXPECT_EQ(mascara[i], c.carga[i * 4 + 3]);
}

TEST(PrepararCapa, CapaRedimensionadaEQuadrada) {
  ImagemRgba capa;
  capa.largura = capa.altura = 4;
  for (int i = 0; i < 16; ++i) capa.pixels.insert(capa.pixels.end(), {200, 10, 30, 255});
  const auto c = widget::preparar_capa(capa, "quadrada", 0, false, 50, 0);
  ASSERT_EQ(c.cabecalho["w"], 100u);
  EXPECT_EQ(px(c.carga, 100, 50, 50), (std::array<uint8_t, 4>{200, 10, 30, 255}));
  // Rounded square (corner radius 10): edges full, the extreme corner cut.
  EXPECT_EQ(px(c.carga, 100, 0, 50)[3], 255);
  EXPECT_EQ(px(c.carga, 100, 0, 0)[3], 0);
  // A circle cuts the edge middle's neighbours less than the corner.
  const auto r = widget::preparar_capa(capa, "redonda", 0, false, 50, 0);
  EXPECT_EQ(px(r.carga, 100, 0, 0)[3], 0);
  EXPECT_EQ(px(r.carga, 100, 5, 20)[3], 0);
  EXPECT_EQ(px(c.carga, 100, 5, 20)[3], 255);
}

TEST(PrepararCapa, DiscoComSulcosRotuloEFuro) {
  const auto c = widget::preparar_capa(std::nullopt, "disco", 0, false, 100, 0);
  ASSERT_EQ(c.cabecalho["w"], 200u);
  // Centre: the hole; radius 14: the label; between the grooves at 46 and
  // 53 (radius 49.5) the placeholder; on the groove at 46 darker.
  EXPECT_EQ(px(c.carga, 200, 100, 100), (std::array<uint8_t, 4>{18, 14, 22, 255}));
  EXPECT_EQ(px(c.carga, 200, 114, 100), (std::array<uint8_t, 4>{235, 235, 240, 255}));
  EXPECT_EQ(px(c.carga, 200, 149, 100), (std::array<uint8_t, 4>{42, 22, 80, 255}));
  const auto sulco = px(c.carga, 200, 145, 100);
  EXPECT_LT(sulco[0], 42);
  EXPECT_LT(sulco[2], 80);
  for (size_t raio : {46, 53, 60, 67, 74, 81, 88, 95}) {
    const auto p = px(c.carga, 200, 100 + raio - 1, 100);
    EXPECT_LT(p[2], 80) << raio;
  }
}

TEST(PrepararCapa, Sombra) {
  // m = 0 or sombra <= 0: no shadow.
  EXPECT_TRUE(widget::preparar_capa(std::nullopt, "", 40, false, 20, 0).cabecalho["sombra"].is_null());
  EXPECT_TRUE(widget::preparar_capa(std::nullopt, "", 0, false, 20, 30).cabecalho["sombra"].is_null());
  const auto c = widget::preparar_capa(std::nullopt, "redonda", 40, false, 20, 30);
  const json::Valor& s = c.cabecalho["sombra"];
  ASSERT_TRUE(s.is_object());
  const size_t w = s["w"], h = s["h"], x = s["x"], y = s["y"];
  EXPECT_GT(w, 0u);
  EXPECT_LE(x + w, 60u);
  EXPECT_LE(y + h, 60u);
  // Lowered by 0.05 r: more room above than below.
  EXPECT_GT(y, 60 - (y + h));
  ASSERT_EQ(c.carga.size(), 40u * 40 * 5 + w * h * 4);
  const uint8_t* sombra = c.carga.data() + 40 * 40 * 5;
  EXPECT_EQ(sombra[0], 8);
  EXPECT_EQ(sombra[1], 4);
  EXPECT_EQ(sombra[2], 12);
  // A rounded square keeps a square shadow unless it turns.
  const auto fixa = widget::preparar_capa(std::nullopt, "quadrada", 40, false, 20, 30);
  const auto girando = widget::preparar_capa(std::nullopt, "quadrada", 40, true, 20, 30);
  EXPECT_EQ(girando.cabecalho["sombra"], c.cabecalho["sombra"]);
  EXPECT_EQ(std::vector<uint8_t>(girando.carga.begin() + 40 * 40 * 5, girando.carga.end()),
            std::vector<uint8_t>(c.carga.begin() + 40 * 40 * 5, c.carga.end()));
  EXPECT_NE(std::vector<uint8_t>(fixa.carga.begin() + 40 * 40 * 5, fixa.carga.end()),
            std::vector<uint8_t>(c.carga.begin() + 40 * 40 * 5, c.carga.end()));
}

TEST(PrepararCapa, SombraApagadaEPedidoAbsurdo) {
  const auto c = widget::preparar_capa(std::nullopt, "", 1e-6, false, 20, 30);
  EXPECT_EQ(c.cabecalho["sombra"], (json::Valor{{"w", 1}, {"h", 1}, {"x", 0}, {"y", 0}}));
  ASSERT_EQ(c.carga.size(), 40u * 40 * 5 + 4);
  EXPECT_EQ(std::vector<uint8_t>(c.carga.end() - 4, c.carga.end()), (std::vector<uint8_t>{8, 4, 12, 0}));
  // Sizes from the pipe are bounded before anything is allocated.
  const auto grande = widget::preparar_capa(std::nullopt, "", 0, false, 1e300, UINT64_MAX);
  EXPECT_EQ(grande.cabecalho["w"], 4096u);
}

}  // namespace
