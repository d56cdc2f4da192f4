#pragma once
// Colour settings written as hexadecimal text.
#include <cstdint>
#include <string_view>

namespace graficos {

// Packs red, green, blue and alpha so that their bytes lie in that order in
// memory (0xAABBGGRR as a little-endian word).
constexpr uint32_t cor_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
}

// Leading "#"s dropped, then an unsigned 32-bit hexadecimal number whose low
// 24 bits are 0xRRGGBB; opaque. Anything unreadable gives opaque white.
uint32_t cor_hex(std::string_view texto);

}  // namespace graficos
