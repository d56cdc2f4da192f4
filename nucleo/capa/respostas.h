#pragma once
// The cover replies for devices: a JPEG of at most 360 pixels a side for the
// phone, and a 100 x 100 picture of at most 64 RGB565 colours for the serial
// display, converted once per cover id. Both take the media snapshot; the
// display's picture is cached in a record the caller keeps.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "nucleo/imagem/decodificar.h"
#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/json/escrita.h"
#include "nucleo/midia/estado.h"
#include "nucleo/plataforma/sistema.h"

namespace capa {

inline constexpr uint32_t lado_display = 100;
// Covers come from other programs: past 16 megapixels (64 MiB of pixels) a
// picture is refused from its header, or a JPEG decoded smaller.
inline constexpr uint64_t pixels_capa = imagem::pixels_capa;
inline constexpr size_t cores_display = 64;

struct CapaDisplay {
  uint64_t capa_id = 0;
  std::array<uint16_t, cores_display> paleta{};  // RGB565, unused entries 0
  std::vector<uint8_t> indices;                  // lado_display^2, rows top to bottom
};

// {capa_id, jpg}; {capa_id: 0, jpg: ""} with no cover or on any failure.
// The conversion itself, on the caller's thread.
json::Valor get_capa(const std::optional<midia::EstadoMidia>& estado);

// {capa_id, w, h, pal, d}; {capa_id: 0} with no cover or when it cannot be
// decoded (then logged, the cache unchanged).
json::Valor get_capa_display(const plataforma::Sistema& sistema, const std::optional<midia::EstadoMidia>& estado,
                             std::optional<CapaDisplay>& cache);

// The picture itself, from an image of any size (square crop, opaque).
CapaDisplay preparar_capa_display(const ImagemRgba& imagem, uint64_t capa_id);

}  // namespace capa
