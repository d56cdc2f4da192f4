#pragma once
// SipHash-c-d over bytes written in pieces (the result depends only on their
// concatenation).
#include <cstdint>
#include <span>

namespace comum {

class SipHash {
 public:
  SipHash(int rodadas_c, int rodadas_d, uint64_t k0, uint64_t k1);
  void escrever(std::span<const uint8_t> bytes);
  uint64_t terminar() const;

 private:
  void comprimir(uint64_t m);
  int c_, d_;
  uint64_t v_[4];
  uint64_t pendente_ = 0;  // bytes not yet forming a whole word, little-endian
  uint64_t total_ = 0;
};

}  // namespace comum
