#pragma once
// Walking a UTF-8 text character by character for measuring, drawing and
// layout. A malformed sequence counts as U+FFFD for each bad byte, so every
// text can be walked and every byte belongs to exactly one character.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace letra {

// The character at byte `i`; `i` moves past it. Requires i < texto.size().
inline char32_t proximo_caractere(std::string_view texto, std::size_t& i) {
  auto pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(texto.data()), pos, static_cast<int32_t>(texto.size()), c);
  i = static_cast<std::size_t>(pos);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// The Unicode White_Space property.
inline bool eh_espaco(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

}  // namespace letra
