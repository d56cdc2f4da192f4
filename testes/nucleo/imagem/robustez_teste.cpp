// Truncated and corrupted files of every format decode to nothing or to a
// consistent picture, never a crash (this program runs under ASan/UBSan).
#include <gtest/gtest.h>

#include <functional>

#include "nucleo/imagem/decodificar.h"
#include "testes/apoio/imagens.h"

namespace {

using apoio::Bytes;

struct Caso {
  const char* nome;
  Bytes bytes;
};

std::vector<Caso> casos() {
  const ImagemRgba img = apoio::padrao(37, 23, 3);
  apoio::Gif d;
  d.largura = 37, d.altura = 23;
  d.paleta = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  d.transparente = 1;
  d.entrelacado = true;
  ImagemRgba opaca = img;
  for (size_t i = 3; i < opaca.pixels.size(); i += 4) opaca.pixels[i] = 255;
  return {{"png", apoio::png(img)},
          {"jpeg", apoio::jpeg(img)},
          {"gif", apoio::gif(d, [](uint32_t x, uint32_t y) { return (x * 7 + y * 3) % 4; })},
          {"webp", apoio::webp(img)}};
}

void coerente(const std::optional<ImagemRgba>& r) {
  if (!r) return;
  ASSERT_GE(r->largura, 1u);
  ASSERT_GE(r->altura, 1u);
  ASSERT_EQ(r->pixels.size(), size_t(r->largura) * r->altura * 4);
}

TEST(Robustez, Truncados) {
  for (const Caso& c : casos()) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(imagem::decodificar(c.bytes));
    for (size_t n = 0; n < c.bytes.size(); ++n) {
      std::span<const uint8_t> parte(c.bytes.data(), n);
      auto r = imagem::decodificar(parte);
      coerente(r);
      // Cutting into the picture data always fails; only a GIF's trailer and
      // the closing bytes after the pixels may go missing unnoticed.
      if (n < c.bytes.size() / 2) {
        EXPECT_FALSE(r) << n;
      }
    }
  }
}

TEST(Robustez, Corrompidos) {
  uint32_t s = 99;
  auto aleatorio = [&] {
    s = s * 1103515245u + 12345u;
    return s >> 8;
  };
  for (const Caso& c : casos()) {
    SCOPED_TRACE(c.nome);
    for (int volta = 0; volta < 400; ++volta) {
      Bytes b = c.bytes;
      const int trocas = 1 + volta % 8;
      for (int t = 0; t < trocas; ++t) b[aleatorio() % b.size()] = uint8_t(aleatorio());
      coerente(imagem::decodificar(b));
    }
    // Sizes in the headers set to their largest values.
    for (size_t i = 0; i + 1 < std::min<size_t>(c.bytes.size(), 64); ++i) {
      Bytes b = c.bytes;
      b[i] = b[i + 1] = 0xff;
      coerente(imagem::decodificar(b));
    }
  }
}

}  // namespace
