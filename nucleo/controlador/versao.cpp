/*
 * Builds the displayed version text and extracts the numbers used to compare versions.
 */
#include "nucleo/controlador/versao.h"

#include <fmt/format.h>

namespace controlador {

namespace {
bool branco(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
}  // namespace

std::string texto_versao(std::string_view versao) {
  // An empty version gives " beta" here, and the trimming below removes the leading space.
  const std::string t = fmt::format("{} {}", versao, "beta");
  std::size_t i = 0, f = t.size();
  while (i < f && branco(t[i])) ++i;
  while (f > i && branco(t[f - 1])) --f;
  return t.substr(i, f - i);
}

// Any non-digit separates runs: "3.0.7 beta" gives 3, 0, 7.
std::vector<uint64_t> numeros_versao(std::string_view versao) {
  std::vector<uint64_t> r;
  for (std::size_t i = 0; i < versao.size();) {
    if (versao[i] < '0' || versao[i] > '9') {
      ++i;
      continue;
    }
    uint64_t n = 0;
    bool cabe = true;
    for (; i < versao.size() && versao[i] >= '0' && versao[i] <= '9'; ++i) {
      const auto d = static_cast<uint64_t>(versao[i] - '0');
      // Tests before multiplying, so n never wraps. The loop still consumes the remaining digits
      // of an oversized run, which therefore yields one 0 instead of several entries.
      if (n > (UINT64_MAX - d) / 10)
        cabe = false;
      else
        n = n * 10 + d;
    }
    r.push_back(cabe ? n : 0);
  }
  if (r.empty()) r.push_back(0);
  return r;
}

}  // namespace controlador
