#pragma once
// SHA-256 of a text as lower-case hexadecimal, to publish with test installers.
#include <fmt/format.h>
#include <openssl/evp.h>

#include <string>

namespace apoio {

inline std::string sha256(const std::string& s) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(s.data(), s.size(), md, &n, EVP_sha256(), nullptr);
  std::string r;
  for (unsigned i = 0; i < n; ++i) r += fmt::format("{:02x}", md[i]);
  return r;
}

}  // namespace apoio
