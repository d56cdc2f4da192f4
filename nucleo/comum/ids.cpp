/*
 * Fills a buffer with random bytes and spells each as two digits, high half first; zero bytes give
 * an empty text.
 */
#include "nucleo/comum/ids.h"

#include <openssl/rand.h>

#include <random>
#include <vector>

namespace ids {

std::string hex_aleatorio(std::size_t bytes) {
  std::vector<unsigned char> b(bytes);
  // On failure std::random_device overwrites the whole buffer.
  if (bytes > 0 && RAND_bytes(b.data(), static_cast<int>(bytes)) != 1) {
    std::random_device rd;
    for (auto& x : b) x = static_cast<unsigned char>(rd());
  }
  static constexpr char digitos[] = "0123456789abcdef";
  std::string r;
  r.reserve(bytes * 2);
  for (auto x : b) {
    r.push_back(digitos[x >> 4]);
    r.push_back(digitos[x & 15]);
  }
  return r;
}

}  // namespace ids
