#pragma once
// Palette pictures of covers: the median-cut step and the reduction of an RGB
// picture to at most 64 colours with error diffusion.
#include <array>
#include <cstdint>
#include <span>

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

}  // namespace capa
