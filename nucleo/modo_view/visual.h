#pragma once
// The View's centre visual (layer 2): the cover as a rounded square that
// swells with the bass, or as a disc with a soft shadow inside a turning,
// glowing ring of spectrum bars that sends out rings on bass beats.
#include "modo_view/estado.h"

namespace modo_view {

// Steps the animation values for a drawn frame (dt capped). Returns whether
// the frame is idle: nothing plays, the ring has faded out, no wave is left
// and the bass has settled.
bool passo_visual(EstadoModoView& e, double agora, double dt);

// Draws layer 2 on the current layout (nothing without one or without a
// background).
void desenhar_visual(EstadoModoView& e);

}  // namespace modo_view
