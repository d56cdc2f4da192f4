#pragma once
// The widget's frame hand-over as it was before its blends took their factors
// from a table, its composed frame and bitmap were kept between frames and
// the window showed the bitmap in place: a float division per blended pixel,
// a fresh canvas, a branch per pixel on the way to the bitmap and one more
// copy for Qt. Kept only so that bench_widget prints the old time beside the
// new one and checks that both give the same bytes.
#include <QImage>
#include <algorithm>
#include <vector>

#include "nucleo/comum/numeros.h"
#include "nucleo/widget/motor.h"
#include "nucleo/widget/perf.h"

namespace widget::anterior {

inline void compor_linha(uint8_t* d, const uint8_t* s, size_t n) {
  constexpr uint32_t k_total = 8323200;  // 255 * 255 * 128
  for (size_t i = 0; i < n; ++i) {
    const uint32_t sa = s[i * 4 + 3], da = d[i * 4 + 3];
    uint32_t o = (255 - sa) * da + sa * 255;
    o = o == 0 ? 1 : o;
    const uint32_t num = sa * k_total;
    uint32_t q = static_cast<uint32_t>(static_cast<float>(num) / static_cast<float>(o));
    const int32_t resto = static_cast<int32_t>(num - q * o);
    q = resto < 0 ? q - 1 : resto >= static_cast<int32_t>(o) ? q + 1 : q;
    for (size_t b = 0; b < 3; ++b) {
      const uint32_t t = s[i * 4 + b] * q + d[i * 4 + b] * (32640 - q) + 16384;
      d[i * 4 + b] = static_cast<uint8_t>((t + (t >> 8)) >> 15);
    }
    d[i * 4 + 3] = static_cast<uint8_t>((o + 128 + ((o + 128) >> 8)) >> 8);
  }
}

inline ImagemPil compor_final(const std::vector<motor::CamadaWidget>& camadas, const perf::Regiao& g) {
  const auto w = static_cast<size_t>(g.x1 - g.x0), h = static_cast<size_t>(g.y1 - g.y0);
  ImagemPil saida{std::vector<uint8_t>(w * h * 4), w, h, 4};
  for (const auto& c : camadas) {
    if (!c.imagem) continue;
    const auto iw = static_cast<int64_t>(c.imagem->largura), ih = static_cast<int64_t>(c.imagem->altura);
    const int64_t x0 = std::max(g.x0, c.x), x1 = std::min(c.x + iw, g.x1);
    const int64_t y0 = std::max(g.y0, c.y), y1 = std::min(c.y + ih, g.y1);
    for (int64_t y = y0; y < y1; ++y)
      if (x0 < x1)
        compor_linha(
            &saida.bytes[(static_cast<size_t>(y - g.y0) * w + static_cast<size_t>(x0 - g.x0)) * 4],
            &c.imagem->bytes[(static_cast<size_t>(y - c.y) * c.imagem->largura + static_cast<size_t>(x0 - c.x)) * 4],
            static_cast<size_t>(x1 - x0));
  }
  return saida;
}

inline void copiar_para_dib(std::vector<uint8_t>& bitmap, int64_t largura, const ImagemPil& imagem, int64_t coluna,
                            int64_t linha) {
  for (size_t r = 0; r < imagem.altura; ++r)
    for (size_t i = 0; i < imagem.largura; ++i) {
      const uint8_t* s = &imagem.bytes[(r * imagem.largura + i) * 4];
      const size_t d =
          ((static_cast<size_t>(linha) + r) * static_cast<size_t>(largura) + static_cast<size_t>(coluna) + i) * 4;
      if (d + 4 > bitmap.size()) continue;
      uint8_t* p = &bitmap[d];
      const unsigned A = s[3];
      if (A == 0) {
        p[0] = p[1] = p[2] = p[3] = 0;
      } else if (A == 255) {
        p[0] = s[2];
        p[1] = s[1];
        p[2] = s[0];
        p[3] = 255;
      } else {
        auto pm = [A](unsigned c) { return numeros::dividir_255(c * A); };
        p[0] = pm(s[2]);
        p[1] = pm(s[1]);
        p[2] = pm(s[0]);
        p[3] = static_cast<uint8_t>(A);
      }
    }
}

// The frame's dirty region composed, into the bitmap and on to the window's
// picture, which copied the whole bitmap for every presentation.
inline QImage entregar(const std::vector<motor::CamadaWidget>& camadas, const janela::LayoutWidget& l,
                       const perf::Regiao& sujo, std::vector<uint8_t>& bitmap) {
  const auto quadro = compor_final(camadas, sujo);
  const auto n = static_cast<size_t>(l.largura * l.altura * 4);
  if (bitmap.size() != n) bitmap.assign(n, 0);
  copiar_para_dib(bitmap, l.largura, quadro, sujo.x0, sujo.y0);
  return QImage(bitmap.data(), static_cast<int>(l.largura), static_cast<int>(l.altura), static_cast<int>(l.largura * 4),
                QImage::Format_ARGB32_Premultiplied)
      .copy();
}

}  // namespace widget::anterior
