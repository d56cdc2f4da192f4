/*
 * Mixes the key, the message words and the final rounds into four 64-bit words of state. Bytes
 * gather in pendente_ until eight form a word, and finishing works on a copy, so writing may
 * continue afterwards.
 */
#include "nucleo/comum/siphash.h"

#include <bit>

namespace comum {
namespace {

void rodada(uint64_t v[4]) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

}  // namespace

SipHash::SipHash(int rodadas_c, int rodadas_d, uint64_t k0, uint64_t k1)
    : c_(rodadas_c),
      d_(rodadas_d),
      v_{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
         k1 ^ 0x7465646279746573ull} {}

void SipHash::comprimir(uint64_t m) {
  v_[3] ^= m;
  for (int i = 0; i < c_; ++i) rodada(v_);
  v_[0] ^= m;
}

void SipHash::escrever(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    // Earlier bytes take lower bits: with total_ = 10 the shift is 16.
    pendente_ |= uint64_t(b) << (8 * (total_ % 8));
    ++total_;
    if (total_ % 8 == 0) {
      comprimir(pendente_);
      pendente_ = 0;
    }
  }
}

uint64_t SipHash::terminar() const {
  SipHash s = *this;
  // The last word carries the 0 to 7 leftover bytes, with the length modulo 256 in its top byte.
  s.comprimir(s.pendente_ | (s.total_ << 56));
  s.v_[2] ^= 0xff;
  for (int i = 0; i < s.d_; ++i) rodada(s.v_);
  return s.v_[0] ^ s.v_[1] ^ s.v_[2] ^ s.v_[3];
}

}  // namespace comum
