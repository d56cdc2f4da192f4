#pragma once
// The square cover and its accent colour, shared by the widget host, its
// asset server and the View. Accent colours are 0xBBGGRR (red in the low
// byte).
#include <cstdint>
#include <optional>
#include <span>

#include "nucleo/imagem/imagem_rgba.h"

namespace letra {

// The centred square of side min(width, height), made opaque; none when the
// bytes do not decode.
std::optional<ImagemRgba> capa_quadrada(std::span<const uint8_t> bytes);

// The hue of the most colourful large region (median cut of a 24 x 24
// thumbnail into at most 6 boxes); fixed colours for no cover or a grey one.
uint32_t cor_da_capa(const std::optional<ImagemRgba>& capa);

// HSL to 0xBBGGRR; whole turns of the hue are dropped.
uint32_t cor_hsl(float matiz, float luminosidade, float saturacao);

}  // namespace letra
