#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "nucleo/capa/processamento.h"
#include "nucleo/graficos/cor.h"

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

// The pass written as one sum over the taps per pixel, in kernel order: the
// pass must give these very floats (the pictures' bytes follow from them).
std::vector<float> passada_por_pixel(int64_t w, int64_t h, const std::vector<float>& nucleo, int64_t c,
                                     const std::vector<float>& plano, bool horizontal) {
  std::vector<float> saida(static_cast<size_t>(w * h * 3));
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        float soma = 0;
        for (size_t i = 0; i < nucleo.size(); ++i) {
          const int64_t d = static_cast<int64_t>(i) - c;
          const int64_t sx = horizontal ? std::clamp<int64_t>(x + d, 0, w - 1) : x;
          const int64_t sy = horizontal ? y : std::clamp<int64_t>(y + d, 0, h - 1);
          soma += nucleo[i] * plano[static_cast<size_t>((sy * w + sx) * 3 + k)];
        }
        saida[static_cast<size_t>((y * w + x) * 3 + k)] = soma;
      }
  return saida;
}

TEST(DesfocarPassada, MesmosFloatsQueASomaPorPixel) {
  // Kernels narrower and wider than the plane, centred and off centre.
  const struct {
    int64_t w, h;
    size_t taps, centro;
  } casos[] = {{1, 1, 3, 1}, {5, 4, 3, 1}, {2, 3, 9, 4}, {7, 1, 5, 0}, {1, 6, 5, 4}, {37, 23, 11, 5}};
  uint32_t semente = 12345;
  const auto aleatorio = [&semente] {
    semente = semente * 1664525u + 1013904223u;
    return static_cast<float>(semente >> 8) / 65536.0f;
  };
  for (const auto& c : casos) {
    std::vector<float> plano(static_cast<size_t>(c.w * c.h * 3)), nucleo(c.taps);
    for (auto& v : plano) v = aleatorio();
    for (auto& v : nucleo) v = aleatorio() / 256.0f;
    for (const bool horizontal : {true, false}) {
      const auto d = horizontal ? capa::Direcao::horizontal : capa::Direcao::vertical;
      const auto obtido =
          capa::desfocar_passada(static_cast<size_t>(c.w), static_cast<size_t>(c.h), nucleo, c.centro, plano, d);
      const auto esperado = passada_por_pixel(c.w, c.h, nucleo, static_cast<int64_t>(c.centro), plano, horizontal);
      ASSERT_EQ(obtido.size(), esperado.size());
      for (size_t i = 0; i < obtido.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(obtido[i]), std::bit_cast<uint32_t>(esperado[i]))
            << c.w << "x" << c.h << " taps " << c.taps << (horizontal ? " horizontal" : " vertical") << " em " << i;
    }
  }
}

}  // namespace

namespace {

ImagemRgba numerada(uint32_t w, uint32_t h) {
  // red = column, green = row
  ImagemRgba im;
  im.largura = w;
  im.altura = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      im.pixels.insert(im.pixels.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255});
  return im;
}

TEST(AjustarProporcao, RecortaOCentro) {
  // 100 x 50 to a square: the middle 50 x 50 (columns 25..74); at the crop's
  // own size the resize keeps the pixels.
  const ImagemRgba q = capa::ajustar_proporcao(numerada(100, 50), 50, 50);
  ASSERT_EQ(q.largura, 50u);
  EXPECT_EQ(q.pixels[0], 25);
  EXPECT_EQ(q.pixels[49 * 4], 74);
  // 50 x 100 to 2:1: 50 x 25 from row 37.
  const ImagemRgba l = capa::ajustar_proporcao(numerada(50, 100), 50, 25);
  ASSERT_EQ(l.altura, 25u);
  EXPECT_EQ(l.pixels[1], 37);
  EXPECT_EQ(l.pixels[(24 * 50) * 4 + 1], 61);
  // Any target size comes out exactly.
  const ImagemRgba a = capa::ajustar_proporcao(numerada(50, 100), 80, 40);
  EXPECT_EQ(a.largura, 80u);
  EXPECT_EQ(a.altura, 40u);
  EXPECT_EQ(a.pixels.size(), 80u * 40 * 4);
  const ImagemRgba b = capa::ajustar_proporcao(numerada(100, 50), 52, 52);
  EXPECT_EQ(b.pixels.size(), 52u * 52 * 4);
  // A very thin target still crops at least one column.
  const ImagemRgba c = capa::ajustar_proporcao(numerada(10, 10), 1, 200);
  EXPECT_EQ(c.largura, 1u);
  EXPECT_EQ(c.altura, 200u);
}

}  // namespace
