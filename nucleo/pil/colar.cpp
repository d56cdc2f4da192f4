// Straight-alpha source-over with 7 extra bits of precision; the divisions by
// 255 are done with shifts.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "nucleo/pil/pil.h"

namespace pil {

namespace {

constexpr uint32_t k_total = 8323200;  // 255 * 255 * 128

// The three rules (transparent source: unchanged; opaque source or
// transparent destination: a copy; otherwise the blend) all fall out of the
// blend itself once o = 0 (both transparent) is read as 1; the tests check
// this for every pair of alphas. The per-pixel factor is an integer
// division, done in single precision eight pixels at a time: the quotient
// is at most k_total / 255 = 32640, so the float result is off by less than
// one and one step on the remainder makes it exact. The channels are then
// blended a block at a time, which vectorises.
constexpr size_t bloco = 256;

// GCC's portable vectors, as the compiler leaves this loop scalar: each
// clone runs the same IEEE operations, and the result is exact anyway.
using V8f = float __attribute__((vector_size(32)));
using V8i = int32_t __attribute__((vector_size(32)));

[[gnu::target_clones("avx2", "default")]] void fatores(const uint8_t* __restrict d, const uint8_t* __restrict s,
                                                       size_t n, uint32_t* __restrict k1, uint8_t* __restrict alfa) {
  for (size_t i = 0; i < n; i += 8) {
    const size_t m = std::min<size_t>(8, n - i);
    V8i sa = {}, da = {};
    for (size_t j = 0; j < m; ++j) {
      sa[j] = s[(i + j) * 4 + 3];
      da[j] = d[(i + j) * 4 + 3];
    }
    V8i o = (255 - sa) * da + sa * 255;
    o = o == 0 ? 1 : o;
    // Below 2^31: exact in a signed word.
    const V8i num = sa * static_cast<int32_t>(k_total);
    V8i q = __builtin_convertvector(__builtin_convertvector(num, V8f) / __builtin_convertvector(o, V8f), V8i);
    const V8i resto = num - q * o;
    q = resto < 0 ? q - 1 : resto >= o ? q + 1 : q;
    const V8i a = (o + 128 + ((o + 128) >> 8)) >> 8;
    for (size_t j = 0; j < m; ++j) {
      k1[i + j] = static_cast<uint32_t>(q[j]);
      alfa[i + j] = static_cast<uint8_t>(a[j]);
    }
  }
}

// What a block asks for: nothing (source alphas all 0), a copy (all 255),
// the source's visible pixels alone (destination alphas all 0: its
// transparent pixels, whatever their colour, leave the destination's zeros)
// or the blend.
enum class Bloco { vazio, opaco, sobre_nada, misto };

// Whole pixels are read as words, whose top byte is the alpha on the
// little-endian machines this runs on: the reductions then vectorise.
[[gnu::target_clones("avx2", "default")]] Bloco tipo_bloco(const uint8_t* d, const uint8_t* s, size_t n) {
  uint32_t e = 0xffff'ffffu, ou = 0, destino = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t ps, pd;
    std::memcpy(&ps, s + i * 4, 4);
    std::memcpy(&pd, d + i * 4, 4);
    e &= ps;
    ou |= ps;
    destino |= pd;
  }
  if (ou >> 24 == 0) return Bloco::vazio;
  if (e >> 24 == 0xff) return Bloco::opaco;
  return destino >> 24 == 0 ? Bloco::sobre_nada : Bloco::misto;
}

// Onto a transparent destination the blend gives the source pixel where its
// alpha is not 0; the destination's pixel, all zeros or not, stays elsewhere.
[[gnu::target_clones("avx2", "default")]] void sobre_nada(uint8_t* __restrict d, const uint8_t* __restrict s,
                                                          size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t ps, pd;
    std::memcpy(&ps, s + i * 4, 4);
    std::memcpy(&pd, d + i * 4, 4);
    pd = ps >> 24 != 0 ? ps : pd;
    std::memcpy(d + i * 4, &pd, 4);
  }
}

// Every byte alike (the factor repeated per channel), the alpha bytes then
// overwritten: a plain byte loop is what vectorises best.
[[gnu::target_clones("avx2", "default")]] void misturar(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n,
                                                        const uint32_t* __restrict k1, const uint8_t* __restrict alfa) {
  uint32_t k4[bloco * 4];
  for (size_t i = 0; i < n; ++i) k4[i * 4] = k4[i * 4 + 1] = k4[i * 4 + 2] = k4[i * 4 + 3] = k1[i];
  for (size_t b = 0; b < n * 4; ++b) {
    const uint32_t t = s[b] * k4[b] + d[b] * (32640 - k4[b]) + 16384;
    d[b] = static_cast<uint8_t>((t + (t >> 8)) >> 15);
  }
  for (size_t i = 0; i < n; ++i) d[i * 4 + 3] = alfa[i];
}

void compor_linha(uint8_t* d, const uint8_t* s, size_t n) {
  uint32_t k1[bloco];
  uint8_t alfa[bloco];
  for (size_t i = 0; i < n; i += bloco) {
    const size_t m = std::min(bloco, n - i);
    switch (tipo_bloco(d + i * 4, s + i * 4, m)) {
      case Bloco::vazio:
        break;
      case Bloco::opaco:
        std::memcpy(d + i * 4, s + i * 4, m * 4);
        break;
      case Bloco::sobre_nada:
        sobre_nada(d + i * 4, s + i * 4, m);
        break;
      case Bloco::misto:
        fatores(d + i * 4, s + i * 4, m, k1, alfa);
        misturar(d + i * 4, s + i * 4, m, k1, alfa);
        break;
    }
  }
}

}  // namespace

void colar(ImagemPil& destino, const ImagemPil& origem, int64_t x, int64_t y, std::optional<Recorte> recorte) {
  assert(destino.canais == 4 && origem.canais == 4);
  if (destino.canais != 4 || origem.canais != 4) return;
  Recorte r = recorte.value_or(Recorte{0, 0, origem.largura, origem.altura});
  assert(r.x0 <= r.x1 && r.y0 <= r.y1 && r.x1 <= origem.largura && r.y1 <= origem.altura);
  r.x1 = std::min(r.x1, origem.largura);
  r.y1 = std::min(r.y1, origem.altura);
  r.x0 = std::min(r.x0, r.x1);
  r.y0 = std::min(r.y0, r.y1);
  const int64_t largura = static_cast<int64_t>(r.x1 - r.x0), altura = static_cast<int64_t>(r.y1 - r.y0);
  const int64_t dw = static_cast<int64_t>(destino.largura), dh = static_cast<int64_t>(destino.altura);
  // Source offsets (within the box) whose destination lies inside.
  const int64_t i0 = std::max<int64_t>(0, -x), i1 = std::min(largura, dw - x);
  const int64_t j0 = std::max<int64_t>(0, -y), j1 = std::min(altura, dh - y);
  if (i0 >= i1 || j0 >= j1) return;
  for (int64_t j = j0; j < j1; ++j) {
    const uint8_t* s =
        origem.bytes.data() + ((r.y0 + static_cast<size_t>(j)) * origem.largura + r.x0 + static_cast<size_t>(i0)) * 4;
    uint8_t* d =
        destino.bytes.data() + (static_cast<size_t>(y + j) * destino.largura + static_cast<size_t>(x + i0)) * 4;
    compor_linha(d, s, static_cast<size_t>(i1 - i0));
  }
}

}  // namespace pil
