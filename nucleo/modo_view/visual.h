#pragma once
// The View's centre visual (layer 2): the cover as a rounded square that
// swells with the bass, or as a disc with a soft shadow inside a turning,
// glowing ring of spectrum bars that sends out rings on bass beats.
#include "nucleo/modo_view/estado.h"

namespace modo_view {

// Steps the animation values for a drawn frame (dt capped). Returns whether
// the frame is idle: nothing plays, the ring has faded out, no wave is left
// and the bass has settled.
bool passo_visual(EstadoModoView& e, double agora, double dt);

// Draws layer 2 on the current layout (nothing without one or without a
// background).
void desenhar_visual(EstadoModoView& e);

// The ring's colouring: R, G, B of n RGBA pixels of `quadro` blended towards
// the hue map's pixels by the glow's weight (scaled by 7/5, capped at 255)
// and then by the shape's; alpha is kept, and a pixel with both weights 0 is
// left as it was.
void misturar_visual(uint8_t* quadro, const uint8_t* mapa, const uint8_t* brilho, const uint8_t* forma, size_t n);

}  // namespace modo_view
