#pragma once
// Decoding of the picture formats covers and icons arrive in (PNG, JPEG, the
// first frame of a GIF, still WebP) into RGBA pixels. Covers come from other
// programs: every size is checked before anything is allocated, and any
// failure, including a failed allocation, gives nothing. Stateless and safe to
// call from any thread.
#include <cstdint>
#include <optional>
#include <span>

#include "nucleo/imagem/imagem_rgba.h"

namespace imagem {

// Largest side accepted, in either direction.
inline constexpr uint32_t lado_maximo = 16384;
// Largest pixel count accepted (64 Mi pixels, 256 MiB of RGBA).
inline constexpr uint64_t pixels_maximos = 64ull * 1024 * 1024;

// What a cover may cost: 16 Mi pixels (64 MiB of RGBA).
inline constexpr uint64_t pixels_capa = uint64_t{16} << 20;

// A picture past `orcamento_pixels` is refused from its header alone,
// except a JPEG, which is decoded at the largest reduced size within it.
std::optional<ImagemRgba> decodificar(std::span<const uint8_t> bytes, uint64_t orcamento_pixels = pixels_maximos);

// From the first bytes of a file of `tamanho_total` bytes: false when its
// header already shows that `decodificar` would refuse it within the budget,
// so the rest need not be read; true when it may decode (or the header is
// not among these bytes, which leaves the answer to the decoder).
bool pode_decodificar(std::span<const uint8_t> inicio, uint64_t tamanho_total, uint64_t orcamento_pixels);

}  // namespace imagem
