/*
 * Reads a colour setting strictly: cor_hex strips the "#"s, ler_hex32 parses what is left as a
 * whole or not at all, and a failed parse becomes white here, so callers get no error to handle.
 */
#include "nucleo/graficos/cor.h"

#include <optional>

namespace graficos {

namespace {

// An optional "+", at least one hex digit, nothing else, at most 32 bits.
std::optional<uint32_t> ler_hex32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    v = v * 16 + static_cast<uint64_t>(d);
    // Tested after each digit, so v stays below 2^36 and cannot wrap however long the text is.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

}  // namespace

uint32_t cor_hex(std::string_view texto) {
  while (!texto.empty() && texto.front() == '#') texto.remove_prefix(1);
  const std::optional<uint32_t> v = ler_hex32(texto);
  if (!v) return cor_rgba(255, 255, 255, 255);
  return cor_rgba(static_cast<uint8_t>(*v >> 16), static_cast<uint8_t>(*v >> 8), static_cast<uint8_t>(*v), 255);
}

}  // namespace graficos
