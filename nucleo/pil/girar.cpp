// Rotation about the centre: exact pixel moves for the right angles that keep
// the size, bilinear resampling on premultiplied colour otherwise.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nucleo/comum/numeros.h"
#include "nucleo/pil/pil.h"

namespace pil {

namespace {

constexpr double radianos_negativos_por_grau = -0.017453292519943295;

double arredondar_15_casas(double x) { return std::round(x * 1e15) / 1e15; }

// floor for the sample positions, which lie in -0.5 .. size: exact, and
// without the library call that baseline x86-64 makes for std::floor.
inline int64_t piso(double x) {
  const int64_t t = static_cast<int64_t>(x);
  return static_cast<double>(t) > x ? t - 1 : t;
}

ImagemPil meia_volta(const ImagemPil& imagem) {
  ImagemPil saida = imagem;
  const size_t c = imagem.canais, n = imagem.largura * imagem.altura;
  for (size_t i = 0; i < n; ++i) std::copy_n(imagem.bytes.data() + i * c, c, saida.bytes.data() + (n - 1 - i) * c);
  return saida;
}

// Square images only: 90 sends (c, r) to (r, n-1-c), 270 to (n-1-r, c).
ImagemPil quarto_de_volta(const ImagemPil& imagem, bool noventa) {
  ImagemPil saida = imagem;
  const size_t n = imagem.largura, c = imagem.canais;
  for (size_t r = 0; r < n; ++r)
    for (size_t col = 0; col < n; ++col) {
      const size_t dx = noventa ? r : n - 1 - r;
      const size_t dy = noventa ? n - 1 - col : col;
      std::copy_n(imagem.bytes.data() + (r * n + col) * c, c, saida.bytes.data() + (dy * n + dx) * c);
    }
  return saida;
}

inline uint8_t multiplicar_255(uint32_t c, uint32_t a) { return numeros::dividir_255(c * a); }

#if defined(__SSE2__)
// Two channels per register: the same IEEE double operations as the scalar
// form below, in the same order, so the same bits.
inline __m128i quatro_int32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
}

inline void interpolar(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11, double dx,
                       double dy, uint8_t* d) {
  const __m128i a = quatro_int32(p00), b = quatro_int32(p10), c = quatro_int32(p01), e = quatro_int32(p11);
  const __m128i ab = _mm_sub_epi32(b, a), ce = _mm_sub_epi32(e, c);
  const __m128d vdx = _mm_set1_pd(dx), vdy = _mm_set1_pd(dy);
  const __m128d zero = _mm_setzero_pd(), maximo = _mm_set1_pd(255);
  // Channels 0 and 1 come from the low lanes, 2 and 3 once shuffled down.
  auto metade = [&](__m128i pa, __m128i pab, __m128i pc, __m128i pce) {
    const __m128d topo = _mm_add_pd(_mm_cvtepi32_pd(pa), _mm_mul_pd(_mm_cvtepi32_pd(pab), vdx));
    const __m128d baixo = _mm_add_pd(_mm_cvtepi32_pd(pc), _mm_mul_pd(_mm_cvtepi32_pd(pce), vdx));
    const __m128d v = _mm_add_pd(topo, _mm_mul_pd(_mm_sub_pd(baixo, topo), vdy));
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, zero), maximo));
  };
  const __m128i metades[2] = {
      metade(a, ab, c, ce),
      metade(_mm_shuffle_epi32(a, 0xEE), _mm_shuffle_epi32(ab, 0xEE), _mm_shuffle_epi32(c, 0xEE),
             _mm_shuffle_epi32(ce, 0xEE)),
  };
  const __m128i i32 = _mm_unpacklo_epi64(metades[0], metades[1]);
  const __m128i b8 = _mm_packus_epi16(_mm_packs_epi32(i32, i32), i32);
  const int32_t quatro = _mm_cvtsi128_si32(b8);
  std::memcpy(d, &quatro, 4);
}
#else
inline void interpolar(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11, double dx,
                       double dy, uint8_t* d) {
  for (size_t k = 0; k < 4; ++k) {
    const double topo = p00[k] + (p10[k] - p00[k]) * dx;
    const double baixo = p01[k] + (p11[k] - p01[k]) * dx;
    const double v = topo + (baixo - topo) * dy;
    d[k] = static_cast<uint8_t>(v < 0 ? 0.0 : v > 255 ? 255.0 : v);
  }
}
#endif

ImagemPil bilinear(const ImagemPil& imagem, double graus) {
  const size_t w = imagem.largura, h = imagem.altura;
  const double phi = graus * radianos_negativos_por_grau;
  const double C = arredondar_15_casas(std::cos(phi));
  const double S = arredondar_15_casas(std::sin(phi));

  std::vector<uint8_t> pre = imagem.bytes;
  for (size_t i = 0; i < w * h; ++i) {
    uint8_t* p = pre.data() + i * 4;
    for (size_t k = 0; k < 3; ++k) p[k] = multiplicar_255(p[k], p[3]);
  }

  ImagemPil saida;
  saida.largura = w;
  saida.altura = h;
  saida.canais = 4;
  saida.bytes.assign(w * h * 4, 0);
  const double meia_w = static_cast<double>(w) / 2, meia_h = static_cast<double>(h) / 2;
  const double c0 = -C * meia_w - S * meia_h + meia_w;
  const double f0 = S * meia_w - C * meia_h + meia_h;
  const double wd = static_cast<double>(w), hd = static_cast<double>(h);
  const int64_t ultima_col = static_cast<int64_t>(w) - 1, ultima_lin = static_cast<int64_t>(h) - 1;
  // The per-column products are the same doubles the per-pixel formula would
  // compute, so hoisting them changes no bit.
  std::vector<double> cx(w), sx_col(w);
  for (size_t x = 0; x < w; ++x) {
    cx[x] = C * (static_cast<double>(x) + 0.5);
    sx_col[x] = S * (static_cast<double>(x) + 0.5);
  }
  for (size_t y = 0; y < h; ++y) {
    const double sy_lin = S * (static_cast<double>(y) + 0.5);
    const double cy_lin = C * (static_cast<double>(y) + 0.5);
    uint8_t* d = saida.bytes.data() + y * w * 4;
    for (size_t x = 0; x < w; ++x) {
      const double sx = cx[x] + sy_lin + c0;
      const double sy = cy_lin - sx_col[x] + f0;
      if (!(sx >= 0 && sx < wd && sy >= 0 && sy < hd)) continue;
      const int64_t x0 = piso(sx - 0.5), y0 = piso(sy - 0.5);
      const double dx = sx - 0.5 - static_cast<double>(x0), dy = sy - 0.5 - static_cast<double>(y0);
      const uint8_t *p00, *p10, *p01, *p11;
      if (x0 >= 0 && x0 < ultima_col && y0 >= 0 && y0 < ultima_lin) {
        p00 = pre.data() + (static_cast<size_t>(y0) * w + static_cast<size_t>(x0)) * 4;
        p10 = p00 + 4;
        p01 = p00 + w * 4;
        p11 = p01 + 4;
      } else {
        const size_t xa = static_cast<size_t>(std::clamp<int64_t>(x0, 0, ultima_col));
        const size_t xb = static_cast<size_t>(std::clamp<int64_t>(x0 + 1, 0, ultima_col));
        const size_t ya = static_cast<size_t>(std::clamp<int64_t>(y0, 0, ultima_lin));
        const size_t yb = static_cast<size_t>(std::clamp<int64_t>(y0 + 1, 0, ultima_lin));
        p00 = pre.data() + (ya * w + xa) * 4;
        p10 = pre.data() + (ya * w + xb) * 4;
        p01 = pre.data() + (yb * w + xa) * 4;
        p11 = pre.data() + (yb * w + xb) * 4;
      }
      interpolar(p00, p10, p01, p11, dx, dy, d + x * 4);
    }
  }

  // c * 255 / a through ceil(2^32 / a): exact for every c and a here
  // (c * 255 < 2^16, a < 2^8), without three integer divisions a pixel.
  std::array<uint64_t, 256> inverso{};
  for (uint64_t a = 1; a < 256; ++a) inverso[a] = ((uint64_t{1} << 32) + a - 1) / a;
  for (size_t i = 0; i < w * h; ++i) {
    uint8_t* p = saida.bytes.data() + i * 4;
    const uint32_t a = p[3];
    if (a == 0 || a == 255) continue;
    for (size_t k = 0; k < 3; ++k)
      p[k] = static_cast<uint8_t>(std::min<uint64_t>(255, (uint64_t{p[k]} * 255 * inverso[a]) >> 32));
  }
  return saida;
}

}  // namespace

ImagemPil girar(const ImagemPil& imagem, double graus) {
  // An angle that is not a number turns nothing.
  if (!std::isfinite(graus)) return imagem;
  double theta = std::fmod(graus, 360.0);
  if (theta < 0) theta += 360.0;
  if (theta == 0) return imagem;
  if (theta == 180) return meia_volta(imagem);
  if ((theta == 90 || theta == 270) && imagem.largura == imagem.altura) return quarto_de_volta(imagem, theta == 90);
  assert(imagem.canais == 4);
  if (imagem.canais != 4) return imagem;
  return bilinear(imagem, theta);
}

}  // namespace pil
