/*
 * Turns a socket address into text: dotted IPv4, or bracketed IPv6 with its longest zero run
 * shortened, then the port.
 */
#include "nucleo/plataforma/rede.h"

#include <fmt/format.h>

namespace plataforma {

std::string texto_endereco(const EnderecoRede& e) {
  const auto& b = e.bytes;
  if (!e.ipv6) return fmt::format("{}.{}.{}.{}:{}", b[0], b[1], b[2], b[3], e.porta);
  uint16_t g[8];
  for (int i = 0; i < 8; ++i) g[i] = static_cast<uint16_t>(b[2 * i] << 8 | b[2 * i + 1]);
  // The longest run of two or more zero groups (the first of equals) becomes "::".
  int melhor = -1, tam_melhor = 1;
  for (int i = 0; i < 8;) {
    if (g[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && g[j] == 0) ++j;
    if (j - i > tam_melhor) melhor = i, tam_melhor = j - i;
    i = j;
  }
  std::string r = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == melhor) {
      r += "::";
      // The loop's own ++i completes the jump: for 2001:db8:0:0:0:0:0:1, melhor is 2 and
      // tam_melhor 5, so i becomes 6, then 7, giving [2001:db8::1].
      i += tam_melhor - 1;
      continue;
    }
    if (!r.empty() && r.back() != ':' && r.back() != '[') r += ':';
    r += fmt::format("{:x}", g[i]);
  }
  return r + fmt::format("]:{}", e.porta);
}

}  // namespace plataforma
