/*
 * Walks inward from each end one UTF-8 character at a time and copies what lies between.
 */
#include "nucleo/comum/aparar.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace comum {

std::string aparar(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t n = int32_t(s.size());
  int32_t inicio = 0;
  while (inicio < n) {
    int32_t i = inicio;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    // An ill-formed sequence gives a negative c and ends the trim, so it is kept.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    inicio = i;
  }
  int32_t fim = n;
  while (fim > inicio) {
    int32_t i = fim;
    UChar32 c;
    // Bounded by inicio, so an all-space text leaves an empty range.
    U8_PREV(p, inicio, i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    fim = i;
  }
  return std::string(s.substr(size_t(inicio), size_t(fim - inicio)));
}

}  // namespace comum
