#pragma once
// Palette pictures of covers: the median-cut step and the reduction of an RGB
// picture to at most 64 colours with error diffusion.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace capa {

using Rgb = std::array<uint8_t, 3>;

struct CanalLargo {
  uint8_t canal = 0;   // 0 red, 1 green, 2 blue
  uint32_t faixa = 0;  // largest minus smallest value of that channel
  friend bool operator==(const CanalLargo&, const CanalLargo&) = default;
};

// The first channel (red, green, blue) whose range is strictly wider than
// every earlier one; (0, 0) for an empty list or a single colour.
CanalLargo canal_mais_largo(std::span<const Rgb> pixels);

// Median cut: at most `maximo` colours, one per box, each the box's mean
// (remainders dropped), in the order the boxes end up in.
std::vector<Rgb> corte_mediano(std::span<const Rgb> pixels, size_t maximo);

// Floyd-Steinberg error diffusion onto the palette (rows top to bottom, each
// left to right, single precision): one palette index per pixel.
std::vector<uint8_t> difundir(std::span<const Rgb> pixels, uint32_t largura, uint32_t altura,
                              std::span<const Rgb> paleta);

// Red's top 5 bits, green's top 6, blue's top 5.
inline uint16_t rgb565(Rgb c) { return uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3)); }

}  // namespace capa
