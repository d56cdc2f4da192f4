/*
 * Wraps OpenSSL's EVP block coder in both directions. Decoding checks length, alphabet and padding
 * itself before the library sees the text.
 */
#include "nucleo/comum/base64.h"

#include <openssl/evp.h>

#include <climits>

namespace base64 {

std::string codificar(std::span<const uint8_t> bytes) {
  std::string saida;
  // EVP_EncodeBlock takes an int length; longer inputs go in whole groups.
  constexpr size_t bloco = 3 * 1024 * 1024;
  saida.reserve((bytes.size() + 2) / 3 * 4);
  // The piece size is a multiple of 3, so only the last piece can end in padding.
  for (size_t i = 0; i < bytes.size(); i += bloco) {
    const size_t n = std::min(bloco, bytes.size() - i);
    // The extra byte holds the NUL that EVP_EncodeBlock writes after the text; the append leaves
    // it out.
    std::string parte((n + 2) / 3 * 4 + 1, '\0');
    const int escritos = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(parte.data()), bytes.data() + i, int(n));
    saida.append(parte.data(), size_t(escritos));
  }
  return saida;
}

std::optional<std::vector<uint8_t>> decodificar(std::string_view texto) {
  if (texto.size() % 4 != 0 || texto.size() > size_t(INT_MAX)) return std::nullopt;
  size_t enchimento = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    const bool letra =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // Padding may stand only in the last two places: "QQ==" counts 2, while "QQ=A" is refused.
    if (c == '=' && i + 2 >= texto.size() && (i + 1 == texto.size() || texto[i + 1] == '=')) {
      ++enchimento;
      continue;
    }
    if (!letra || enchimento) return std::nullopt;
  }
  std::vector<uint8_t> saida(texto.size() / 4 * 3);
  if (texto.empty()) return saida;
  const int n = EVP_DecodeBlock(saida.data(), reinterpret_cast<const unsigned char*>(texto.data()), int(texto.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes: "QQ==" gives n = 3, and taking off 2 leaves one
  // byte.
  saida.resize(size_t(n) - enchimento);
  return saida;
}

}  // namespace base64
