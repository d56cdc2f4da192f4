#pragma once
// One-line labels of the View mode (titles, artists, panel texts, icon
// glyphs), measured and drawn into the frame in a colour (0xBBGGRR).
#include <cstdint>
#include <string_view>

#include "nucleo/letra/fontes.h"
#include "nucleo/pil/pil.h"

namespace modo_view {

// One face, no fallback; y is the vertical centre of the text. Alignment 0:
// x is the left edge, 1: the centre, any other: the right edge. Nothing
// is drawn when the face does not load.
void desenhar_texto(letra::CacheFontes &cache, ImagemPil &quadro, double x, double y, std::string_view texto,
                    std::string_view arquivo, float tamanho, uint32_t cor, int alinhamento);

// Centred on (x, y) with per-character fallback faces, shortened with "…"
// to the maximum width (never below 4 characters before the "…").
void desenhar_texto_fallback(letra::CacheFontes &cache, ImagemPil &quadro, std::string_view texto, double x, double y,
                             std::string_view arquivo, float tamanho, uint32_t cor, double largura_maxima);

}  // namespace modo_view
