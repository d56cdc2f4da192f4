#pragma once
// The pictures of the home page's Mídia card made from the decoded cover:
// the small rounded cover and the background that fades in along the card's
// right edge.
#include <cstdint>

#include "nucleo/imagem/imagem_rgba.h"

namespace app::vinculo {

// The cover cropped to a square, scaled to 52 x 52, corners of radius 10
// (the source alpha is dropped).
ImagemRgba capa_cartao(const ImagemRgba& capa);

// The background of a card of largura x altura logical pixels (each taken as
// at least 1): blurred on its left, sharp on its right, toned for the theme,
// tinted at top and bottom, fading in from its left edge.
ImagemRgba fundo_midia(const ImagemRgba& capa, int32_t largura, int32_t altura, bool claro);

}  // namespace app::vinculo
