// The overlay's own canvas operations.
#include "nucleo/mostrador/tela.h"

#include <algorithm>

namespace mostrador {

// Blends premultiplied pixels over the float canvas and turns the canvas into bytes. Pasting
// converts each straight-colour source pixel to premultiplied floats and hands it to the same
// blend, which drops an index past the end. Half-covering white (0.5 in all four channels) over
// opaque black gives 0.5 grey with alpha 1. The byte conversions share one mode, whether for a
// whole canvas, its changes or a row.
void compor_pixel(std::span<PixelTela> pixels, size_t indice, PixelTela s) {
  if (indice >= pixels.size()) return;
  PixelTela& p = pixels[indice];
  const float resto = 1 - s.a;
  p.r = p.r * resto + s.r;
  p.g = p.g * resto + s.g;
  p.b = p.b * resto + s.b;
  p.a = p.a * resto + s.a;
}

void colar_imagem(Tela& tela, const ImagemRgba& imagem, int64_t x, int64_t y) {
  const int64_t w = imagem.largura, h = imagem.altura;
  const int64_t tw = static_cast<int64_t>(tela.largura), th = static_cast<int64_t>(tela.altura);
  // A buffer too short for its stated size is not drawn at all.
  if (imagem.pixels.size() < static_cast<size_t>(w * h * 4)) return;
  // Far-off positions cannot overlap; clamping keeps the sums below exact.
  constexpr int64_t limite = int64_t{1} << 40;
  x = std::clamp(x, -limite, limite);
  y = std::clamp(y, -limite, limite);
  // Both axes are clipped here because the blend checks only the flat index: a column past the
  // right edge would land on the next row. With x = -3, i starts at 3.
  for (int64_t j = std::max<int64_t>(0, -y); j < h && y + j < th; ++j)
    for (int64_t i = std::max<int64_t>(0, -x); i < w && x + i < tw; ++i) {
      const uint8_t* s = imagem.pixels.data() + (j * w + i) * 4;
      const float a = s[3] / 255.0f;
      compor_pixel(tela.pixels, static_cast<size_t>((y + j) * tw + x + i),
                   {s[0] / 255.0f * a, s[1] / 255.0f * a, s[2] / 255.0f * a, a});
    }
}

ImagemRgba tela_para_bytes(const Tela& tela) { return graficos::para_bytes(tela, graficos::Conversao::longe_de_zero); }

void tela_para_bytes_mudados(const Tela& tela, const Tela& anterior, ImagemRgba& bytes) {
  graficos::para_bytes_mudados(tela, anterior, graficos::Conversao::longe_de_zero, bytes);
}

void linha_para_bytes(std::span<const PixelTela> linha, std::span<uint8_t> bytes) {
  graficos::para_bytes_linha(linha, graficos::Conversao::longe_de_zero, bytes);
}

}  // namespace mostrador
