/*
 * Checks the pictures and layout values behind the home page: card frame, pill outline, smoothed
 * curve and equalizer card. The drawing tests sample single pixels through two small readers, so
 * they pin coverage at chosen spots and not whole pictures. The card tests feed a JSON state into
 * the layout and compare positions, texts and colours, which depend on the card's width and on the
 * reported state.
 */
#include <gtest/gtest.h>

#include "nucleo/inicio/cartao_eq.h"
#include "nucleo/inicio/desenho.h"

namespace {

// Pixels are stored row by row, four bytes each, with alpha last. The coordinates are not checked,
// so they must lie inside the picture.
uint8_t alfa(const ImagemRgba& img, uint32_t x, uint32_t y) { return img.pixels[(y * img.largura + x) * 4 + 3]; }
inicio::Rgb cor(const ImagemRgba& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.pixels[(y * img.largura + x) * 4];
  return {p[0], p[1], p[2]};
}

TEST(MolduraEdicao, FaixaNaBordaEFundoTranslucido) {
  const ImagemRgba m = inicio::moldura_edicao(40, 60);
  ASSERT_EQ(m.pixels.size(), 40u * 60 * 4);
  EXPECT_EQ(alfa(m, 0, 30), 0);  // outside the rectangle, 1 px inside the picture
  EXPECT_EQ(alfa(m, 1, 30), 255);
  EXPECT_EQ(cor(m, 1, 30), (inicio::Rgb{140, 107, 255}));
  // At x = 3 the translucent background has already begun, so the opaque band covers at most
  // columns 1 and 2.
  EXPECT_EQ(alfa(m, 3, 30), 150);
  EXPECT_EQ(cor(m, 20, 30), (inicio::Rgb{10, 8, 28}));
  EXPECT_EQ(alfa(m, 1, 1), 0);  // the rounded corner
  // A picture this small has no room for the inset rectangle; it still comes back with its one
  // pixel, fully transparent.
  EXPECT_EQ(inicio::moldura_edicao(1, 1).pixels, std::vector<uint8_t>(4, 0));
}

TEST(ContornoPilula, LinhaFinaJuntoDaBorda) {
  const ImagemRgba p = inicio::contorno_pilula(40, 20);
  // The middle is invisible, as its alpha below shows, yet it carries the line's white.
  EXPECT_EQ(cor(p, 20, 10), (inicio::Rgb{255, 255, 255}));
  EXPECT_EQ(alfa(p, 20, 0), 255);
  // 51 is a fifth of 255: the second row is barely covered while the outer row is solid.
  EXPECT_EQ(alfa(p, 20, 1), 51);
  EXPECT_EQ(alfa(p, 20, 10), 0);
  EXPECT_EQ(alfa(p, 0, 0), 0);  // beyond the round end
}

TEST(Curva, MonotonaSemUltrapassarOsPontos) {
  const std::vector<std::pair<double, double>> pontos{{0, 0}, {10, 0}, {20, 50}, {30, 50}, {40, 49}, {50, 0}};
  const auto amostras = inicio::amostrar_curva(pontos);
  // Six points make five segments of 12 samples each, plus the last point: 61 samples. Sample 12 *
  // k is therefore control point k.
  ASSERT_EQ(amostras.size(), 5u * 12 + 1);
  for (const auto& [x, y] : amostras) {
    // The points span 0 to 50. A plain cubic spline could swing past both limits beside the flat
    // runs.
    EXPECT_GE(y, 0) << x;
    EXPECT_LE(y, 50) << x;
  }
  // Flat runs stay flat, and every control point is passed through.
  for (int i = 0; i <= 12; ++i) EXPECT_DOUBLE_EQ(amostras[i].second, 0);
  EXPECT_EQ(amostras[36], (std::pair<double, double>{30, 50}));
  EXPECT_EQ(amostras.back(), pontos.back());
}

TEST(Curva, LinhaDeQuatroPixels) {
  // Pixel centres sit half a pixel down, so a line at y = 10 is 0.5 px from rows 9 and 10, 1.5 px
  // from row 8 and 2.5 px from row 7.
  const ImagemRgba img = inicio::desenhar_curva(30, 20, {{0, 10}, {30, 10}}, {61, 123, 255});
  EXPECT_EQ(alfa(img, 5, 9), 255);
  EXPECT_EQ(alfa(img, 5, 10), 255);
  EXPECT_EQ(alfa(img, 5, 8), 128);  // 1.5 px away: half covered
  EXPECT_EQ(alfa(img, 5, 7), 0);
  EXPECT_EQ(cor(img, 5, 9), (inicio::Rgb{61, 123, 255}));
}

json::Valor estado_eq(double ganho0, double ganho3, const char* estado = "ok", const char* aviso = "") {
  json::Valor bandas = json::Valor::array();
  // Bands carry a gain and nothing else, so the keys and labels checked later must come from the
  // band's index.
  for (int i = 0; i < 7; ++i) bandas.push_back({{"ganho", i == 0 ? ganho0 : i == 3 ? ganho3 : 0.0}});
  return {{"ligado", true}, {"estado", estado}, {"aviso", aviso}, {"perfil", "Jogo"}, {"bandas", bandas}};
}

TEST(CartaoEq, PosicoesRotulosECores) {
  const std::array<inicio::Rgb, 2> paleta{inicio::Rgb{0, 0, 0}, inicio::Rgb{200, 100, 0}};
  const auto c = inicio::montar_cartao_eq(estado_eq(12, -2.5), 500, 241, paleta);
  ASSERT_EQ(c.bandas.size(), 7u);
  EXPECT_TRUE(c.ligado && c.ok);
  EXPECT_EQ(c.rotulo_acao, "");
  EXPECT_EQ(c.perfil, "Jogo");
  // The gain scale runs from y = 70 at +12 dB to 241 - 36 = 205 at the bottom, which puts 0 dB at
  // 137.5. Across, 12 px margins leave 500 - 24 = 476 px, or 68 px for each of the seven bands.
  const double base = 241 - 36;
  EXPECT_FLOAT_EQ(c.bandas[0].y, 70);                                   // +12 dB
  EXPECT_FLOAT_EQ(c.bandas[1].y, static_cast<float>((base + 70) / 2));  // 0 dB halfway
  EXPECT_FLOAT_EQ(c.bandas[0].x, static_cast<float>(0.5 * 68 + 12));
  EXPECT_FLOAT_EQ(c.bandas[0].meia_largura, 34);
  // 68 px bands: frequencies as labels, gains with one decimal.
  const char* rotulos[] = {"60", "150", "400", "1k", "2,5k", "6k", "12k"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c.bandas[i].rotulo, rotulos[i]);
  EXPECT_EQ(c.bandas[0].texto_ganho, "+12,0 dB");
  EXPECT_EQ(c.bandas[3].texto_ganho, "-2,5 dB");
  EXPECT_EQ(c.bandas[1].texto_ganho, "0,0 dB");
  EXPECT_EQ(c.bandas[0].chave, "subgraves");
  EXPECT_EQ(c.bandas[0].cor_destaque, (inicio::Rgb{120, 92, 255}));
  EXPECT_EQ(c.bandas[3].cor_destaque, (inicio::Rgb{73, 117, 255}));
  EXPECT_EQ(c.bandas[3].cor_paleta, (inicio::Rgb{30, 15, 0}));
  EXPECT_EQ(c.curva.largura, 500u);
  EXPECT_EQ(c.curva.altura, 241u);

  // Narrow bands: shortest gains; wide ones: the band names.
  const auto estreito = inicio::montar_cartao_eq(estado_eq(3, -2), 300, 241, paleta);
  // (300 - 24) / 7 is about 39 px per band, so the unit and the decimal are dropped; at 800 px a
  // band has about 111 px.
  EXPECT_EQ(estreito.bandas[0].texto_ganho, "+3");
  EXPECT_EQ(estreito.bandas[3].texto_ganho, "-2");
  const auto largo = inicio::montar_cartao_eq(estado_eq(3.5, 0), 800, 241, paleta);
  EXPECT_EQ(largo.bandas[2].rotulo, "Médio-graves");
  EXPECT_EQ(largo.bandas[0].texto_ganho, "+3,5 dB");
}

TEST(CartaoEq, RotuloDeAcaoEBaseMaisAlta) {
  const std::array<inicio::Rgb, 2> paleta{};
  struct Caso {
    const char* estado;
    const char* aviso;
    const char* rotulo;
  };
  // With state "ok" the label depends on the warning text: here it is set and asks for activation,
  // while an empty one gives no label.
  const Caso casos[] = {{"sem_permissao", "", "Permitir acesso"},
                        {"ausente", "x", "Baixar Equalizer APO"},
                        {"ok", "Alto-falantes", "Ativar nesta saída"},
                        {"pendente", "", ""}};
  for (const auto& k : casos) {
    const auto c = inicio::montar_cartao_eq(estado_eq(-12, 0, k.estado, k.aviso), 500, 241, paleta);
    EXPECT_EQ(c.rotulo_acao, k.rotulo);
    // -12 dB lies on the bottom line, 26 px higher when an action is shown.
    EXPECT_FLOAT_EQ(c.bandas[0].y, *k.rotulo ? 241 - 62 : 241 - 36);
  }
}

}  // namespace
