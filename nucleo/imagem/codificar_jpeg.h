#pragma once
// JPEG encoding of RGB pixels (three bytes per pixel, rows top to bottom).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace imagem {

// `qualidade` 1..100; nothing when the sizes do not match or encoding fails.
std::optional<std::vector<uint8_t>> codificar_jpeg(std::span<const uint8_t> rgb, uint32_t largura, uint32_t altura,
                                                   int qualidade);

}  // namespace imagem
