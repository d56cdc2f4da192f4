#pragma once
// Separable Lanczos (a = 3) resampling of RGBA images. Each channel, alpha
// included, is filtered on its own; callers that need clean edges on
// transparent pictures premultiply before and undo it after.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"

namespace imagem {

// Weights of one destination pixel over consecutive source pixels starting at
// `primeiro`.
struct PesoReamostragem {
  size_t primeiro = 0;
  std::vector<double> pesos;
  friend bool operator==(const PesoReamostragem&, const PesoReamostragem&) = default;
};

// One entry per destination index; empty when `destino` is 0.
std::vector<PesoReamostragem> pesos_reamostragem(uint32_t origem, uint32_t destino);

// Never fails; a zero side gives an empty image of that size.
ImagemRgba redimensionar(const ImagemRgba& origem, uint32_t largura, uint32_t altura);

}  // namespace imagem
