#pragma once
// The View's in-frame settings panel (layer 5): tabs "Tela", "Widget" and
// "Letra" with switches, option pills and steppers over the three documents,
// and the hit list the input handling reads.
#include <string>

#include "nucleo/modo_view/estado.h"

namespace modo_view {

// Draws the panel from the documents' current values, publishes it and
// replaces the panel hit list. Nothing without a background.
void desenhar_painel(EstadoModoView& e);

// The note's service name: the lyrics search's host.
std::string nota_painel();

}  // namespace modo_view
