#include "capa/paleta.h"

#include <algorithm>

namespace capa {

CanalLargo canal_mais_largo(std::span<const Rgb> pixels) {
  if (pixels.empty()) return {};
  Rgb menor = pixels[0], maior = pixels[0];
  for (const Rgb& p : pixels)
    for (int c = 0; c < 3; ++c) {
      menor[c] = std::min(menor[c], p[c]);
      maior[c] = std::max(maior[c], p[c]);
    }
  CanalLargo melhor;
  for (uint8_t c = 0; c < 3; ++c) {
    const uint32_t faixa = uint32_t(maior[c] - menor[c]);
    if (faixa > melhor.faixa) melhor = {c, faixa};
  }
  return melhor;
}

}  // namespace capa
