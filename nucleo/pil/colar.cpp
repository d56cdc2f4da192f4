// Straight-alpha source-over with 7 extra bits of precision; the divisions by
// 255 are done with shifts.
#include <algorithm>
#include <cassert>

#include "pil/pil.h"

namespace pil {

namespace {

constexpr uint32_t k_total = 8323200;  // 255 * 255 * 128

inline void compor(uint8_t* d, const uint8_t* s) {
  const uint32_t sa = s[3];
  if (sa == 0) return;
  if (sa == 255 || d[3] == 0) {
    std::copy_n(s, 4, d);
    return;
  }
  const uint32_t o = (255 - sa) * d[3] + sa * 255;
  const uint32_t k1 = sa * k_total / o;
  const uint32_t k2 = 32640 - k1;
  for (size_t c = 0; c < 3; ++c) {
    const uint32_t t = s[c] * k1 + d[c] * k2 + 16384;
    d[c] = static_cast<uint8_t>((t + (t >> 8)) >> 15);
  }
  d[3] = static_cast<uint8_t>((o + 128 + ((o + 128) >> 8)) >> 8);
}

}  // namespace

void colar(ImagemPil& destino, const ImagemPil& origem, int64_t x, int64_t y, std::optional<Recorte> recorte) {
  assert(destino.canais == 4 && origem.canais == 4);
  if (destino.canais != 4 || origem.canais != 4) return;
  Recorte r = recorte.value_or(Recorte{0, 0, origem.largura, origem.altura});
  assert(r.x0 <= r.x1 && r.y0 <= r.y1 && r.x1 <= origem.largura && r.y1 <= origem.altura);
  r.x1 = std::min(r.x1, origem.largura);
  r.y1 = std::min(r.y1, origem.altura);
  r.x0 = std::min(r.x0, r.x1);
  r.y0 = std::min(r.y0, r.y1);
  const int64_t largura = static_cast<int64_t>(r.x1 - r.x0), altura = static_cast<int64_t>(r.y1 - r.y0);
  const int64_t dw = static_cast<int64_t>(destino.largura), dh = static_cast<int64_t>(destino.altura);
  // Source offsets (within the box) whose destination lies inside.
  const int64_t i0 = std::max<int64_t>(0, -x), i1 = std::min(largura, dw - x);
  const int64_t j0 = std::max<int64_t>(0, -y), j1 = std::min(altura, dh - y);
  if (i0 >= i1 || j0 >= j1) return;
  for (int64_t j = j0; j < j1; ++j) {
    const uint8_t* s = origem.bytes.data() +
                       ((r.y0 + static_cast<size_t>(j)) * origem.largura + r.x0 + static_cast<size_t>(i0)) * 4;
    uint8_t* d = destino.bytes.data() + (static_cast<size_t>(y + j) * destino.largura + static_cast<size_t>(x + i0)) * 4;
    for (int64_t i = i0; i < i1; ++i, s += 4, d += 4) compor(d, s);
  }
}

}  // namespace pil
