#pragma once
// Measuring and drawing a run of text in one face into an 8-bit coverage
// mask, glyph by glyph, with sub-pixel placement. Fallback faces are the
// caller's: each run of `fontes_por_caractere` is measured and drawn
// with its own face.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/letra/fontes.h"

namespace letra {

// One byte per pixel, rows top to bottom; 0 nothing, 255 fully covered.
struct Mascara {
  std::vector<uint8_t> bytes;
  std::size_t largura = 0;
  std::size_t altura = 0;
  Mascara() = default;
  Mascara(std::size_t l, std::size_t a) : bytes(l * a, 0), largura(l), altura(a) {}
  friend bool operator==(const Mascara&, const Mascara&) = default;
};

// Advances and kerning: whole pixels (halves away from zero) for a face
// without variation axes, fractional for a variable face.
float arredondar_avanco(const FonteCarregada& face, float valor);

// Advance width in pixels of the text in one face at the em size; 0 when empty.
float medir_texto(const FonteCarregada& face, float tamanho, std::string_view texto);

// Width of a run list: the sum of its runs, each in its own face.
float medir_trechos(const std::vector<TrechoFonte>& trechos, float tamanho);

// (ascent, descent) in whole pixels, both rounded up.
std::pair<int, int> medir_altura(const FonteCarregada& face, float tamanho);

// Draws the text into the mask, the pen starting at x on the baseline y
// (mask pixels, fractions honoured). Clipped to the mask.
void rasterizar_glifos(Mascara& mascara, const FonteCarregada& face, float tamanho, std::string_view texto, float x,
                       float y);

}  // namespace letra
