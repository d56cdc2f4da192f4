#pragma once
// UTF-8 is the text form everywhere; these convert and count where the rules
// count characters (code points) or UTF-16 units.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace utf {

// Invalid sequences count as one character per bad byte.
std::size_t contar_caracteres(std::string_view s);
std::size_t contar_utf16(std::string_view s);
std::u16string para_utf16(std::string_view s);
std::string de_utf16(std::u16string_view s);
// Little-endian UTF-16 bytes as Windows stores texts: an odd last byte is
// ignored, trailing NULs dropped, invalid units replaced.
std::string de_utf16le(std::span<const uint8_t> bytes);
// The first n characters (code points).
std::string prefixo_caracteres(std::string_view s, std::size_t n);
// Full Unicode case mapping (ß becomes SS).
std::string maiusculas(std::string_view s);
std::string minusculas(std::string_view s);
bool valido(std::string_view s);

}  // namespace utf
