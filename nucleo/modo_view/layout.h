#pragma once
// The View's layout (where the cover and the lyric area go), its background
// layer with the fixed controls and their hit list, and the glide between
// two layouts after a settings change.
#include <cstdint>
#include <string_view>

#include "nucleo/modo_view/estado.h"

namespace modo_view {

// W x H physical pixels, s the layout unit; `letra` lyrics shown, `capa` the
// cover as a square, `pos` the side of the lyrics.
LayoutView calcular_layout(double largura, double altura, double s, bool letra, bool capa, std::string_view pos);

// Rebuilds the background (layer 1), the layout and the main hit list for a
// W x H window, and stores the size. Clears the relayout flag.
void reconstruir(EstadoModoView& e, uint32_t largura, uint32_t altura, double agora);

// One frame of the layout glide, or of the lyric fade-in when none runs; dt
// already capped.
void passo_layout(EstadoModoView& e, double agora, double dt);

// True while a glide runs.
inline bool animando(const EstadoModoView& e) { return e.inicio.tipo != 2; }

}  // namespace modo_view
