#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "nucleo/widget/visualizador.h"

namespace {

// Coverage-weighted mean distance from the centre of the drawn pixels.
double raio_medio(const ImagemPil& m, double c) {
  double soma = 0, peso = 0;
  for (size_t y = 0; y < m.altura; ++y)
    for (size_t x = 0; x < m.largura; ++x) {
      const double v = m.bytes[y * m.largura + x];
      soma += v * std::hypot(x + 0.5 - c, y + 0.5 - c);
      peso += v;
    }
  return peso > 0 ? soma / peso : 0;
}

TEST(Visualizador, PontosComBarrasZeradasFicamEmRaioMais6) {
  const std::vector<double> barras(60, 0.0);
  const auto m = widget::gdip::desenhar_visualizador(barras, {}, "pontos", 200, 50, 100, 0, 1, 1, 1);
  ASSERT_EQ(m.largura, 200u);
  ASSERT_EQ(m.canais, 1u);
  EXPECT_NEAR(raio_medio(m, 100), 56.3, 0.6);  // M = 0.1 r + 6 + 0.9 r, plus the dot's 0.6 px
}

TEST(Visualizador, BarrasVaoDe086RAteOTopo) {
  const std::vector<double> barras(8, 1.0);
  const auto m = widget::gdip::desenhar_visualizador(barras, {}, "barras", 200, 40, 100, 0, 1, 1, 1);
  // Bar 0 points straight up: from 0.86 r = 34.4 to M = 4 + 6 + 4 x 0.25 x 40 x 0.75 + 36 = 76 above the centre.
  auto em = [&](size_t x, size_t y) { return m.bytes[y * 200 + x]; };
  EXPECT_GT(em(100, 100 - 40), 200);
  EXPECT_GT(em(100, 100 - 74), 100);
  // The round caps (half the 14.45 px pen) reach 7.2 px past either end.
  EXPECT_EQ(em(100, 100 - 25), 0);
  EXPECT_EQ(em(100, 100 - 85), 0);
}

TEST(Visualizador, NivelZeroOuOffSoOndas) {
  const std::vector<double> barras(60, 0.5);
  for (const char* estilo : {"barras", "off"}) {
    const double nivel = std::string(estilo) == "off" ? 1.0 : 0.0;
    const auto vazio = widget::gdip::desenhar_visualizador(barras, {}, estilo, 100, 30, 50, 0, nivel, 1, 1);
    EXPECT_EQ(*std::max_element(vazio.bytes.begin(), vazio.bytes.end()), 0) << estilo;
  }
  const auto onda = widget::gdip::desenhar_visualizador(barras, std::vector<std::pair<double, double>>{{0.5, 1.0}},
                                                        "off", 100, 30, 50, 0, 1, 1, 1);
  // age 0.5: radius 10 + 30 + 0.75 x 6 = 44.5.
  EXPECT_NEAR(raio_medio(onda, 50), 44.5, 0.5);
  EXPECT_TRUE(widget::gdip::desenhar_visualizador(barras, {}, "barras", 0, 30, 50, 0, 1, 1, 1).bytes.empty());
}

}  // namespace
