#pragma once
// The View's lyric line (layer 3), its words rising and fading in one after
// another, and the progress bar with its times (layer 4). Each is redrawn only
// when a key built from what it shows changes.
#include <cstdint>
#include <string>
#include <string_view>

#include "nucleo/modo_view/estado.h"

namespace modo_view {

void desenhar_letra(EstadoModoView& e);
void desenhar_progresso(EstadoModoView& e);

// "m:ss" of whole seconds.
std::string tempo_texto(int64_t segundos);

// `cor` of letra.json: "capa" the accent colour, "#rrggbb" (read from
// characters 2 to 7 of a text of at least 7) that colour, anything else white.
uint32_t cor_letra(std::string_view cor, uint32_t destaque);

}  // namespace modo_view
