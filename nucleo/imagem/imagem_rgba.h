#pragma once
#include <cstdint>
#include <vector>

// A decoded image: 8-bit RGBA, straight alpha, rows top to bottom without
// padding; pixels.size() == largura * altura * 4.
struct ImagemRgba {
  std::vector<uint8_t> pixels;
  uint32_t largura = 0;
  uint32_t altura = 0;
  friend bool operator==(const ImagemRgba&, const ImagemRgba&) = default;
};
