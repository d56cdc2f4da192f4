#include <gtest/gtest.h>

#include "capa/processamento.h"
#include "graficos/cor.h"

namespace {

std::array<uint8_t, 4> bytes_de(uint32_t cor) {
  return {static_cast<uint8_t>(cor), static_cast<uint8_t>(cor >> 8), static_cast<uint8_t>(cor >> 16),
          static_cast<uint8_t>(cor >> 24)};
}

TEST(CorHex, TextosValidosEInvalidos) {
  using B = std::array<uint8_t, 4>;
  const struct {
    const char* texto;
    B esperado;
  } casos[] = {
      {"#ff8000", {255, 128, 0, 255}},
      {"ff8000", {255, 128, 0, 255}},
      {"##ff8000", {255, 128, 0, 255}},
      {"#FF8000", {255, 128, 0, 255}},
      {"#fff", {0, 15, 255, 255}},  // no short form
      {"#+ff8000", {255, 128, 0, 255}},
      {"#12ff8000", {255, 128, 0, 255}},        // bits above 24 ignored
      {"#00000000ff8000", {255, 128, 0, 255}},  // leading zeros do not overflow
      {"#1ff8000ff", {255, 255, 255, 255}},     // past 32 bits
      {"#xyz", {255, 255, 255, 255}},
      {"", {255, 255, 255, 255}},
      {"#", {255, 255, 255, 255}},
      {"+", {255, 255, 255, 255}},
      {"-1", {255, 255, 255, 255}},
      {"#ff 800", {255, 255, 255, 255}},
      {"Capa", {255, 255, 255, 255}},
  };
  for (const auto& c : casos) EXPECT_EQ(bytes_de(graficos::cor_hex(c.texto)), c.esperado) << c.texto;
}

TEST(CorPorNome, CapaEHex) {
  EXPECT_EQ(bytes_de(capa::cor_por_nome("capa")), (std::array<uint8_t, 4>{255, 154, 107, 255}));
  EXPECT_EQ(bytes_de(capa::cor_por_nome("Capa")), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(bytes_de(capa::cor_por_nome("#102030")), (std::array<uint8_t, 4>{16, 32, 48, 255}));
}

TEST(EncurtarTexto, CaracteresNaoBytes) {
  EXPECT_EQ(capa::encurtar_texto("abcdef", 4), "abc…");
  EXPECT_EQ(capa::encurtar_texto("abcdef", 6), "abcdef");
  EXPECT_EQ(capa::encurtar_texto("abcdef", 0), "…");
  EXPECT_EQ(capa::encurtar_texto("", 0), "");
  EXPECT_EQ(capa::encurtar_texto("ação e música", 5), "ação…");
  EXPECT_EQ(capa::encurtar_texto("ação", 4), "ação");
}

TEST(DistanciaSegmento, MeioPontasEDegenerado) {
  const struct {
    float px, py, ax, ay, bx, by, d;
  } casos[] = {
      {5, 5, 0, 0, 10, 0, 5},          // above the middle
      {-3, 4, 0, 0, 10, 0, 5},         // nearest point the start
      {13, -4, 0, 0, 10, 0, 5},        // nearest point the end
      {4, 3, 1, 1, 1, 1, 3.6055512f},  // zero length: to the start
  };
  for (const auto& c : casos) {
    const capa::Distancia r = capa::distancia_segmento(c.px, c.py, c.ax, c.ay, c.bx, c.by);
    EXPECT_FLOAT_EQ(r.distancia, c.d);
    EXPECT_FLOAT_EQ(r.quadrado, c.d * c.d);
  }
}

TEST(DesfocarPassada, IdentidadeBordasEDirecao) {
  // 3 x 2 plane, red = column index + 10 * row, green = 1, blue = row.
  std::vector<float> plano;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) plano.insert(plano.end(), {float(x + 10 * y), 1, float(y)});
  const std::vector<float> um = {1};
  EXPECT_EQ(capa::desfocar_passada(3, 2, um, 0, plano, capa::Direcao::horizontal), plano);
  EXPECT_EQ(capa::desfocar_passada(3, 2, um, 0, plano, capa::Direcao::vertical), plano);
  // A shift kernel: weight 1 at offset +1 reads the right neighbour, the last
  // column repeats itself.
  const std::vector<float> desloca = {0, 0, 1};
  const auto h = capa::desfocar_passada(3, 2, desloca, 1, plano, capa::Direcao::horizontal);
  EXPECT_EQ(h[0], 1);
  EXPECT_EQ(h[3], 2);
  EXPECT_EQ(h[6], 2);
  EXPECT_EQ(h[9], 11);
  // Unnormalised weights are used as given, edges clamp vertically too.
  const std::vector<float> tres = {1, 1, 1};
  const auto v = capa::desfocar_passada(3, 2, tres, 1, plano, capa::Direcao::vertical);
  EXPECT_EQ(v[0], 0 + 0 + 10);  // rows clamp(-1)=0, 0, 1
  EXPECT_EQ(v[1], 3);
  EXPECT_EQ(v[9 + 2], 0 + 1 + 1);  // row 1: rows 0, 1, clamp(2)=1
}

}  // namespace
