// Straight-alpha source-over with 7 extra bits of precision; the divisions by
// 255 are done with shifts.
#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "nucleo/pil/pil.h"

namespace pil {

namespace {

constexpr uint32_t k_total = colar_total;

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

using V8u = uint32_t __attribute__((vector_size(32)));
using V8b = uint8_t __attribute__((vector_size(8)));

[[gnu::target_clones("avx2", "default")]] void fatores(const uint8_t* __restrict d, const uint8_t* __restrict s,
                                                       size_t n, uint32_t* __restrict k1, uint8_t* __restrict alfa) {
  for (size_t i = 0; i < n; i += 8) {
    const size_t m = std::min<size_t>(8, n - i);
    V8i sa = {}, da = {};
    if (m == 8) {
      // Eight whole pixels as words: the alpha is each one's top byte.
      V8u ps, pd;
      std::memcpy(&ps, s + i * 4, sizeof ps);
      std::memcpy(&pd, d + i * 4, sizeof pd);
      sa = reinterpret_cast<V8i>(ps >> 24);
      da = reinterpret_cast<V8i>(pd >> 24);
    } else {
      for (size_t j = 0; j < m; ++j) {
        sa[j] = s[(i + j) * 4 + 3];
        da[j] = d[(i + j) * 4 + 3];
      }
    }
    V8i o = (255 - sa) * da + sa * 255;
    o = o == 0 ? 1 : o;
    // Below 2^31: exact in a signed word.
    const V8i num = sa * static_cast<int32_t>(k_total);
    V8i q = __builtin_convertvector(__builtin_convertvector(num, V8f) / __builtin_convertvector(o, V8f), V8i);
    const V8i resto = num - q * o;
    q = resto < 0 ? q - 1 : resto >= o ? q + 1 : q;
    const V8i a = (o + 128 + ((o + 128) >> 8)) >> 8;
    if (m == 8) {
      std::memcpy(k1 + i, &q, sizeof q);
      const V8b bytes = __builtin_convertvector(a, V8b);
      std::memcpy(alfa + i, &bytes, sizeof bytes);
    } else {
      for (size_t j = 0; j < m; ++j) {
        k1[i + j] = static_cast<uint32_t>(q[j]);
        alfa[i + j] = static_cast<uint8_t>(a[j]);
      }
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

#if defined(__x86_64__)
// misturar with 16-bit products: a channel's source and destination bytes
// and the pixel's two weights (k and 32640 - k, both below 2^15) make one
// multiply-add of pairs, where the portable loop takes two 32-bit multiplies
// a byte. The same integer sums, so the same bytes; four pixels a step.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i canais_avx2(__m256i pares, __m256i pesos, __m256i meio) {
  const __m256i t = _mm256_add_epi32(_mm256_madd_epi16(pares, pesos), meio);
  return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 15);
}

[[gnu::target("avx2")]] void misturar_avx2(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n,
                                           const uint32_t* __restrict k1, const uint8_t* __restrict alfa) {
  const __m256i meio = _mm256_set1_epi32(16384);
  const __m128i k_total = _mm_set1_epi32(32640);
  // Pixel i and i + 2 go through one register, i + 1 and i + 3 through the
  // other (the unpacking works within each half).
  const __m256i par_0 = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2), par_1 = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
  const __m128i so_cor = _mm_set1_epi32(0x00ff'ffff);
  const __m128i alfas = _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i s16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4)));
    const __m256i d16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4)));
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k1 + i));
    const __m256i w = _mm256_castsi128_si256(_mm_or_si128(k, _mm_slli_epi32(_mm_sub_epi32(k_total, k), 16)));
    const __m256i a = canais_avx2(_mm256_unpacklo_epi16(s16, d16), _mm256_permutevar8x32_epi32(w, par_0), meio);
    const __m256i b = canais_avx2(_mm256_unpackhi_epi16(s16, d16), _mm256_permutevar8x32_epi32(w, par_1), meio);
    const __m256i p16 = _mm256_packus_epi32(a, b);
    const __m256i p8 = _mm256_packus_epi16(p16, p16);
    __m128i r = _mm_unpacklo_epi64(_mm256_castsi256_si128(p8), _mm256_extracti128_si256(p8, 1));
    int32_t a4;
    std::memcpy(&a4, alfa + i, 4);
    r = _mm_or_si128(_mm_and_si128(r, so_cor), _mm_shuffle_epi8(_mm_cvtsi32_si128(a4), alfas));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), r);
  }
  if (i < n) misturar(d + i * 4, s + i * 4, n - i, k1 + i, alfa + i);
}
#endif

// A few pixels one at a time, through the exact integer division the
// blocks reach with their float estimate and its correction: the same
// bytes without the blocks' set-up, which short runs (a round picture's
// rim, row by row) would spend more on than on their pixels.
void compor_poucos(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i, d += 4, s += 4) colar_pixel(d, s, s[3]);
}

constexpr size_t poucos = 8;

void compor_linha(uint8_t* d, const uint8_t* s, size_t n) {
  if (n < poucos) return compor_poucos(d, s, n);
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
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
#if defined(__x86_64__)
        if (avx2) {
          misturar_avx2(d + i * 4, s + i * 4, m, k1, alfa);
          break;
        }
#endif
        misturar(d + i * 4, s + i * 4, m, k1, alfa);
        break;
    }
  }
}

}  // namespace

namespace {

// Each row of `origem`'s box (or `recorte`) whose destination lies inside
// `destino`, clipped to it: the row's source and destination pixels and its
// length, in pixels.
template <typename F>
void por_linhas(ImagemPil& destino, const ImagemPil& origem, int64_t x, int64_t y,
                const std::optional<Recorte>& recorte, F&& linha) {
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
    linha(d, s, static_cast<size_t>(i1 - i0));
  }
}

}  // namespace

void colar(ImagemPil& destino, const ImagemPil& origem, int64_t x, int64_t y, const std::optional<Recorte>& recorte) {
  por_linhas(destino, origem, x, y, recorte, compor_linha);
}

void copiar(ImagemPil& destino, const ImagemPil& origem, int64_t x, int64_t y, const std::optional<Recorte>& recorte) {
  por_linhas(destino, origem, x, y, recorte, [](uint8_t* d, const uint8_t* s, size_t n) { std::memcpy(d, s, n * 4); });
}

}  // namespace pil
