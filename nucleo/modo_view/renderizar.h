#pragma once
// One frame of the View: follows the media session (or the test state),
// reacts to a new cover, track and lyrics, rebuilds the background when
// needed, steps the animations and redraws the layers whose content changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "nucleo/modo_view/estado.h"

namespace modo_view {

// Draws one frame; returns the delay before the next in ms: 500 minimised,
// 80 when quiet or under 100 px either way, 22 while music plays, 16 while a
// layout glides or a lyric line fades in.
uint32_t renderizar(EstadoModoView& e);

// The window's highlight and hand cursor from the pointer state.
void estado_ponteiro(EstadoModoView& e);

// The frame record from the live media session: the snapshot, the spectrum
// while playing and the application's display name; `capa` gets the cover
// bytes. None while the controller is borrowed for writing.
std::optional<RegistroMidia> midia_ao_vivo(EstadoModoView& e, std::shared_ptr<const std::vector<uint8_t>>& capa);

}  // namespace modo_view
