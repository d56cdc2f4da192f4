/*
 * Parses and prints hexadecimal colours, checking every digit so that one bad character rejects
 * the whole text.
 */
#include "nucleo/ui/cor.h"

#include <fmt/format.h>

namespace ui {

namespace {

int digito(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads t[i] and t[i + 1] unchecked; the caller's length test keeps both inside the text.
std::optional<uint8_t> octeto(std::string_view t, size_t i) {
  const int alto = digito(t[i]), baixo = digito(t[i + 1]);
  if (alto < 0 || baixo < 0) return std::nullopt;
  return static_cast<uint8_t>(alto * 16 + baixo);
}

}  // namespace

std::optional<Cor> cor_de_texto(std::string_view texto) {
  if ((texto.size() != 7 && texto.size() != 9) || texto[0] != '#') return std::nullopt;
  // Alpha starts opaque and stays so for the 7-character form, whose loop fills just three parts;
  // 9 characters fill all four.
  uint8_t partes[4] = {0, 0, 0, 255};
  for (size_t k = 0; k * 2 + 1 < texto.size(); ++k) {
    const auto v = octeto(texto, 1 + k * 2);
    if (!v) return std::nullopt;
    partes[k] = *v;
  }
  return Cor{partes[0], partes[1], partes[2], partes[3]};
}

std::string texto_de_cor(Cor cor) { return fmt::format("#{:02x}{:02x}{:02x}{:02x}", cor.r, cor.g, cor.b, cor.a); }

}  // namespace ui
