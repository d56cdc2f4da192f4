/*
 * Converts, counts and cuts text through ICU. Conversions and case mapping pass through an
 * icu::UnicodeString, while character counts, prefixes and validation step over the UTF-8 bytes
 * directly. Lengths are handed to ICU as int32_t, so a text must fit that range.
 */
#include "nucleo/comum/utf.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace utf {

namespace {
// Ill-formed input becomes U+FFFD instead of failing, so callers that must detect it use valido.
icu::UnicodeString icu_de(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}
std::string para_texto(const icu::UnicodeString& u) {
  std::string r;
  u.toUTF8String(r);
  return r;
}
}  // namespace

std::size_t contar_caracteres(std::string_view s) {
  std::size_t n = 0;
  int32_t i = 0;
  const auto tam = static_cast<int32_t>(s.size());
  while (i < tam) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, tam, c);
    (void)c;
    ++n;
  }
  return n;
}

// Measured after conversion: a character above U+FFFF counts as 2.
std::size_t contar_utf16(std::string_view s) { return static_cast<std::size_t>(icu_de(s).length()); }

std::u16string para_utf16(std::string_view s) {
  auto u = icu_de(s);
  // The buffer belongs to u, so its units are copied before u is destroyed.
  return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<std::size_t>(u.length()));
}

std::string de_utf16(std::u16string_view s) {
  return para_texto(icu::UnicodeString(s.data(), static_cast<int32_t>(s.size())));
}

std::string de_utf16le(std::span<const uint8_t> b) {
  std::u16string u;
  u.reserve(b.size() / 2);
  // The first byte of each pair is the low half: E9 00 gives U+00E9.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) u.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
  while (!u.empty() && u.back() == u'\0') u.pop_back();
  return de_utf16(u);
}

std::string prefixo_caracteres(std::string_view s, std::size_t n) {
  int32_t i = 0;
  const auto tam = static_cast<int32_t>(s.size());
  for (std::size_t k = 0; k < n && i < tam; ++k) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, tam, c);
    (void)c;
  }
  // i stands just after the last character taken, so a well-formed sequence is not split; an n
  // past the end returns the whole text.
  return std::string(s.substr(0, static_cast<std::size_t>(i)));
}

// The root locale keeps the result independent of the system language, such as Turkish with its
// dotted capital I.
std::string maiusculas(std::string_view s) { return para_texto(icu_de(s).toUpper(icu::Locale::getRoot())); }
std::string minusculas(std::string_view s) { return para_texto(icu_de(s).toLower(icu::Locale::getRoot())); }

bool valido(std::string_view s) {
  int32_t i = 0;
  const auto tam = static_cast<int32_t>(s.size());
  while (i < tam) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, tam, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace utf
