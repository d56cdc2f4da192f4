// Triangle-filter resampling in 22-bit fixed point, one separable pass per
// direction.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "nucleo/comum/numeros.h"
#include "nucleo/pil/pil.h"

namespace pil {

namespace {

constexpr int32_t um_peso = 4194304;    // 1.0 with 22 fractional bits
constexpr int32_t meio_peso = 2097152;  // accumulators start at one half

inline uint8_t para_byte(int32_t v) {
  if (v < 0) return 0;
  return static_cast<uint8_t>(std::min(v >> 22, 255));
}

// The passes are plain integer arithmetic, so an AVX2 build of them gives
// the same bytes; the loader picks it where the processor has it.
#define PRAVEX_CLONES [[gnu::target_clones("avx2", "default")]]

// [first, last + 1) of the non-zero bytes of p[0..n); empty when all are 0.
std::pair<size_t, size_t> trecho_nao_nulo(const uint8_t* p, size_t n) {
  size_t a = 0, b = n;
  while (a < b && p[a] == 0) ++a;
  while (b > a && p[b - 1] == 0) --b;
  return {a, b};
}

template <size_t C>
[[gnu::always_inline]] inline void linha_horizontal(const uint8_t* __restrict linha, uint8_t* __restrict d,
                                                    const TabelaPesos& t, size_t wo) {
  const int32_t* __restrict pesos = t.pesos.data();
  for (size_t i = 0; i < wo; ++i) {
    const int32_t* __restrict k = pesos + i * t.passo;
    const uint8_t* __restrict p = linha + t.inicio[i] * C;
    const size_t q = t.quantidade[i];
    int32_t acc[C];
    for (size_t c = 0; c < C; ++c) acc[c] = meio_peso;
    for (size_t l = 0; l < q; ++l)
      for (size_t c = 0; c < C; ++c) acc[c] += p[l * C + c] * k[l];
    for (size_t c = 0; c < C; ++c) d[i * C + c] = para_byte(acc[c]);
  }
}

// Short windows (enlarging reads 2 or 3 pixels) run a fixed number of taps:
// the table's unused weights are 0, and the row is copied with P zero bytes
// after it so that the extra taps never read past it.
template <size_t P>
[[gnu::always_inline]] inline void linha_horizontal_fixa(const uint8_t* __restrict linha, uint8_t* __restrict d,
                                                         const TabelaPesos& t, size_t i0, size_t i1) {
  const int32_t* __restrict pesos = t.pesos.data();
  for (size_t i = i0; i < i1; ++i) {
    const int32_t* __restrict k = pesos + i * P;
    const uint8_t* __restrict p = linha + t.inicio[i];
    int32_t acc = meio_peso;
    for (size_t l = 0; l < P; ++l) acc += p[l] * k[l];
    d[i] = para_byte(acc);
  }
}

// Each row of a fixed-tap pass: the row copied with `folga` zero bytes after
// it, and the outputs [i0, i1) that read anything but zeros handed to
// `linha_f`; as in the vertical pass, the others stay 0.
template <typename F>
void linhas_horizontais(const ImagemPil& imagem, const TabelaPesos& t, ImagemPil& saida, size_t folga, F&& linha_f) {
  std::vector<uint8_t> linha(imagem.largura + folga, 0);
  const size_t wo = saida.largura;
  for (size_t y = 0; y < imagem.altura; ++y) {
    const uint8_t* origem = imagem.bytes.data() + y * imagem.largura;
    const auto [a, b] = trecho_nao_nulo(origem, imagem.largura);
    if (a >= b) continue;
    size_t i0 = 0, i1 = wo;
    while (i0 < i1 && t.inicio[i0] + t.quantidade[i0] <= a) ++i0;
    while (i1 > i0 && t.inicio[i1 - 1] >= b) --i1;
    std::copy_n(origem, imagem.largura, linha.data());
    linha_f(linha.data(), saida.bytes.data() + y * wo, i0, i1);
  }
}

template <size_t P>
void passada_horizontal_1_fixa(const ImagemPil& imagem, const TabelaPesos& t, ImagemPil& saida) {
  linhas_horizontais(imagem, t, saida, P, [&](const uint8_t* linha, uint8_t* d, size_t i0, size_t i1) {
    linha_horizontal_fixa<P>(linha, d, t, i0, i1);
  });
}

#if defined(__x86_64__)
// The two-tap pass (enlarging) four outputs at a time: where four outputs'
// taps lie within 16 bytes of the first one's, a byte shuffle of those 16
// bytes gives the taps, worked out once per table for every row. The same
// integer sums as linha_horizontal_fixa<2>; a group whose taps lie further
// apart goes one output at a time.
struct GrupoDuas {
  size_t base = 0;
  bool junto = false;
  __m128i primeiro, segundo;  // the shuffles picking each output's two taps
  __m128i k0, k1;
};

// Outputs [i0, i1) of one row (padded by 16 zero bytes).
[[gnu::target("sse4.1")]] void grupos_sse41(const GrupoDuas* g, const uint8_t* linha, uint8_t* d, const TabelaPesos& t,
                                            size_t i0, size_t i1) {
  const __m128i meio = _mm_set1_epi32(meio_peso), zero = _mm_setzero_si128(), maximo = _mm_set1_epi32(255);
  size_t i = i0;
  for (; i < i1 && i % 4 != 0; ++i) linha_horizontal_fixa<2>(linha, d, t, i, i + 1);
  for (; i + 4 <= i1; i += 4) {
    const GrupoDuas& e = g[i / 4];
    if (!e.junto) {
      linha_horizontal_fixa<2>(linha, d, t, i, i + 4);
      continue;
    }
    const __m128i janela = _mm_loadu_si128(reinterpret_cast<const __m128i*>(linha + e.base));
    const __m128i p0 = _mm_cvtepu8_epi32(_mm_shuffle_epi8(janela, e.primeiro));
    const __m128i p1 = _mm_cvtepu8_epi32(_mm_shuffle_epi8(janela, e.segundo));
    const __m128i acc = _mm_add_epi32(meio, _mm_add_epi32(_mm_mullo_epi32(p0, e.k0), _mm_mullo_epi32(p1, e.k1)));
    const __m128i v = _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(acc, 22), zero), maximo);
    const int32_t quatro = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(v, v), zero));
    std::memcpy(d + i, &quatro, 4);
  }
  linha_horizontal_fixa<2>(linha, d, t, i, i1);
}

[[gnu::target("sse4.1")]] void passada_horizontal_1_duas_sse41(const ImagemPil& imagem, const TabelaPesos& t,
                                                               ImagemPil& saida) {
  const size_t grupos = saida.largura / 4;
  std::vector<GrupoDuas> g(grupos);
  for (size_t q = 0; q < grupos; ++q) {
    const size_t i = q * 4, base = t.inicio[i];
    alignas(16) int8_t c0[16], c1[16];
    alignas(16) int32_t k0[4], k1[4];
    std::fill_n(c0, 16, int8_t{-1});
    std::fill_n(c1, 16, int8_t{-1});
    bool junto = true;
    for (size_t j = 0; j < 4; ++j) {
      const size_t o = t.inicio[i + j] - base;
      junto = junto && t.inicio[i + j] >= base && o + 1 < 16;
      c0[j] = static_cast<int8_t>(o & 15);
      c1[j] = static_cast<int8_t>((o + 1) & 15);
      k0[j] = t.pesos[(i + j) * 2];
      k1[j] = t.pesos[(i + j) * 2 + 1];
    }
    g[q] = {base,
            junto,
            _mm_load_si128(reinterpret_cast<const __m128i*>(c0)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(c1)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(k0)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(k1))};
  }
  // The row with 16 zero bytes after it, so that a window never reads past.
  linhas_horizontais(imagem, t, saida, 16, [&](const uint8_t* linha, uint8_t* d, size_t i0, size_t i1) {
    grupos_sse41(g.data(), linha, d, t, i0, i1);
  });
}
#endif

PRAVEX_CLONES void passada_horizontal_1(const ImagemPil& imagem, const TabelaPesos& t, ImagemPil& saida) {
  switch (t.passo) {
    case 2:
#if defined(__x86_64__)
      if (static const bool sse41 = __builtin_cpu_supports("sse4.1"); sse41)
        return passada_horizontal_1_duas_sse41(imagem, t, saida);
#endif
      return passada_horizontal_1_fixa<2>(imagem, t, saida);
    case 3:
      return passada_horizontal_1_fixa<3>(imagem, t, saida);
    default:
      break;
  }
  for (size_t y = 0; y < imagem.altura; ++y)
    linha_horizontal<1>(imagem.bytes.data() + y * imagem.largura, saida.bytes.data() + y * saida.largura, t,
                        saida.largura);
}

void passada_horizontal_4_escalar(const ImagemPil& imagem, const TabelaPesos& t, ImagemPil& saida) {
  for (size_t y = 0; y < imagem.altura; ++y)
    linha_horizontal<4>(imagem.bytes.data() + y * imagem.largura * 4, saida.bytes.data() + y * saida.largura * 4, t,
                        saida.largura);
}

#if defined(__x86_64__)
// The four channels of a pixel in one register: per tap one widening load,
// one multiply and one add instead of four of each. Same integer sums.
[[gnu::target("sse4.1")]] void passada_horizontal_4_sse41(const ImagemPil& imagem, const TabelaPesos& t,
                                                          ImagemPil& saida) {
  const __m128i zero = _mm_setzero_si128(), maximo = _mm_set1_epi32(255);
  for (size_t y = 0; y < imagem.altura; ++y) {
    const uint8_t* linha = imagem.bytes.data() + y * imagem.largura * 4;
    uint8_t* d = saida.bytes.data() + y * saida.largura * 4;
    for (size_t i = 0; i < saida.largura; ++i) {
      const int32_t* k = t.pesos.data() + i * t.passo;
      const uint8_t* p = linha + t.inicio[i] * 4;
      const size_t q = t.quantidade[i];
      __m128i acc = _mm_set1_epi32(meio_peso);
      for (size_t l = 0; l < q; ++l) {
        int32_t px;
        std::memcpy(&px, p + l * 4, 4);
        const __m128i v = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(px));
        acc = _mm_add_epi32(acc, _mm_mullo_epi32(v, _mm_set1_epi32(k[l])));
      }
      // v < 0 gives 0, else min(v >> 22, 255): the arithmetic shift keeps
      // negatives negative for the max.
      const __m128i b = _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(acc, 22), zero), maximo);
      const int32_t quatro = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(b, b), zero));
      std::memcpy(d + i * 4, &quatro, 4);
    }
  }
}
#endif

void passada_horizontal_4(const ImagemPil& imagem, const TabelaPesos& t, ImagemPil& saida) {
#if defined(__x86_64__)
  static const bool sse41 = __builtin_cpu_supports("sse4.1");
  if (sse41) return passada_horizontal_4_sse41(imagem, t, saida);
#endif
  passada_horizontal_4_escalar(imagem, t, saida);
}

void passada_horizontal_geral(const ImagemPil& imagem, const TabelaPesos& t, ImagemPil& saida) {
  const size_t C = imagem.canais, wi = imagem.largura, wo = saida.largura;
  for (size_t y = 0; y < imagem.altura; ++y) {
    const uint8_t* linha = imagem.bytes.data() + y * wi * C;
    uint8_t* d = saida.bytes.data() + y * wo * C;
    for (size_t i = 0; i < wo; ++i) {
      const int32_t* k = t.pesos.data() + i * t.passo;
      const uint8_t* p = linha + t.inicio[i] * C;
      for (size_t c = 0; c < C; ++c) {
        int32_t acc = meio_peso;
        for (size_t l = 0; l < t.quantidade[i]; ++l) acc += p[l * C + c] * k[l];
        d[i * C + c] = para_byte(acc);
      }
    }
  }
}

PRAVEX_CLONES void somar_linha(int32_t* __restrict acc, const uint8_t* __restrict p, int32_t peso, size_t n) {
  for (size_t b = 0; b < n; ++b) acc[b] += p[b] * peso;
}

PRAVEX_CLONES void escrever_linha(uint8_t* __restrict d, const int32_t* __restrict acc, size_t n) {
  for (size_t b = 0; b < n; ++b) d[b] = para_byte(acc[b]);
}

// The same sums as somar_linha then escrever_linha for a window of two or
// three rows, with no accumulator row between (integer sums: same bytes).
PRAVEX_CLONES void linha_vertical_2(uint8_t* __restrict d, const uint8_t* __restrict p0, const uint8_t* __restrict p1,
                                    int32_t k0, int32_t k1, size_t n) {
  for (size_t b = 0; b < n; ++b) d[b] = para_byte(meio_peso + p0[b] * k0 + p1[b] * k1);
}

#if defined(__x86_64__)
// Eight outputs of one register of 16-bit pairs: the sum shifted and held
// at 255 (never below 0 with such weights).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i oito_vertical_2(__m256i pares, __m256i alto, __m256i baixo) {
  const __m256i h = _mm256_madd_epi16(pares, alto), l = _mm256_madd_epi16(pares, baixo);
  const __m256i acc = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(h, 11), l), _mm256_set1_epi32(meio_peso));
  return _mm256_min_epi32(_mm256_srli_epi32(acc, 22), _mm256_set1_epi32(255));
}

// Sixteen outputs as 16-bit words in order: the unpacking and the packing
// both work within each half, so the one undoes the other's order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i dezesseis_vertical_2(const uint8_t* p0, const uint8_t* p1,
                                                                                __m256i alto, __m256i baixo) {
  const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p0)));
  const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p1)));
  return _mm256_packus_epi32(oito_vertical_2(_mm256_unpacklo_epi16(a, c), alto, baixo),
                             oito_vertical_2(_mm256_unpackhi_epi16(a, c), alto, baixo));
}

// linha_vertical_2 with 16-bit products: each weight split at bit 11 into
// two halves below 2^11, so a row pair's bytes and the two weights' halves
// make two multiply-adds of pairs where the plain loop takes two 32-bit
// multiplies a byte. The same integer sums, so the same bytes, for the
// non-negative weights of at most 22 bits the triangle filter gives.
[[gnu::target("avx2")]] void linha_vertical_2_avx2(uint8_t* __restrict d, const uint8_t* __restrict p0,
                                                   const uint8_t* __restrict p1, int32_t k0, int32_t k1, size_t n) {
  const __m256i alto = _mm256_set1_epi32(((k1 >> 11) << 16) | (k0 >> 11));
  const __m256i baixo = _mm256_set1_epi32(((k1 & 2047) << 16) | (k0 & 2047));
  size_t b = 0;
  for (; b + 32 <= n; b += 32) {
    const __m256i u = dezesseis_vertical_2(p0 + b, p1 + b, alto, baixo);
    const __m256i v = dezesseis_vertical_2(p0 + b + 16, p1 + b + 16, alto, baixo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + b), _mm256_permute4x64_epi64(_mm256_packus_epi16(u, v), 0xd8));
  }
  for (; b < n; ++b) d[b] = para_byte(meio_peso + p0[b] * k0 + p1[b] * k1);
}
#endif

PRAVEX_CLONES void linha_vertical_3(uint8_t* __restrict d, const uint8_t* __restrict p0, const uint8_t* __restrict p1,
                                    const uint8_t* __restrict p2, int32_t k0, int32_t k1, int32_t k2, size_t n) {
  for (size_t b = 0; b < n; ++b) d[b] = para_byte(meio_peso + p0[b] * k0 + p1[b] * k1 + p2[b] * k2);
}

}  // namespace

TabelaPesos pesos_reamostragem(size_t entrada, size_t saida) {
  TabelaPesos t;
  t.inicio.resize(saida);
  t.quantidade.resize(saida);
  if (saida == 0) return t;
  const double escala = static_cast<double>(entrada) / static_cast<double>(saida);
  const double suporte = std::max(escala, 1.0);
  const int64_t a = static_cast<int64_t>(entrada);
  for (size_t i = 0; i < saida; ++i) {
    const double centro = (static_cast<double>(i) + 0.5) * escala;
    const int64_t inicio = std::max<int64_t>(numeros::saturar<int64_t>(centro - suporte + 0.5), 0);
    const int64_t fim = std::min<int64_t>(numeros::saturar<int64_t>(centro + suporte + 0.5), a);
    t.inicio[i] = static_cast<size_t>(inicio);
    t.quantidade[i] = static_cast<size_t>(std::max<int64_t>(fim - inicio, 0));
    t.passo = std::max(t.passo, t.quantidade[i]);
  }
  t.pesos.assign(saida * t.passo, 0);
  std::vector<double> w(t.passo);
  for (size_t i = 0; i < saida; ++i) {
    const double centro = (static_cast<double>(i) + 0.5) * escala;
    const size_t q = t.quantidade[i];
    double soma = 0.0;
    for (size_t k = 0; k < q; ++k) {
      const double x = (static_cast<double>(k + t.inicio[i]) - centro + 0.5) / suporte;
      const double ax = std::fabs(x);
      w[k] = ax < 1.0 ? 1.0 - ax : 0.0;
      soma += w[k];
    }
    if (soma != 0.0)
      for (size_t k = 0; k < q; ++k) w[k] /= soma;
    for (size_t k = 0; k < q; ++k) t.pesos[i * t.passo + k] = numeros::arredondar_para<int32_t>(w[k] * um_peso);
  }
  return t;
}

namespace {

// The View and the widget resample the same sizes every frame: the last few
// tables are kept per thread instead of being worked out again.
const TabelaPesos& tabela(size_t entrada, size_t saida) {
  struct Guardada {
    size_t entrada = 0, saida = 0;
    bool feita = false;
    TabelaPesos t;
  };
  thread_local std::array<Guardada, 8> guardadas;
  thread_local size_t proxima = 0;
  for (auto& g : guardadas)
    if (g.feita && g.entrada == entrada && g.saida == saida) return g.t;
  Guardada& g = guardadas[proxima];
  proxima = (proxima + 1) % guardadas.size();
  g = {entrada, saida, true, pesos_reamostragem(entrada, saida)};
  return g.t;
}

}  // namespace

ImagemPil reamostrar_horizontal(const ImagemPil& imagem, size_t nova_largura) {
  ImagemPil saida;
  saida.largura = nova_largura;
  saida.altura = imagem.altura;
  saida.canais = imagem.canais;
  saida.bytes.resize(nova_largura * imagem.altura * imagem.canais);
  const TabelaPesos& t = tabela(imagem.largura, nova_largura);
  switch (imagem.canais) {
    case 1:
      passada_horizontal_1(imagem, t, saida);
      break;
    case 4:
      passada_horizontal_4(imagem, t, saida);
      break;
    default:
      passada_horizontal_geral(imagem, t, saida);
      break;
  }
  return saida;
}

namespace {

// The vertical pass into `saida`, every byte written: a buffer of the right
// size from an earlier frame is used as it is, with no clearing first.
void reamostrar_vertical_em(const ImagemPil& imagem, size_t nova_altura, ImagemPil& saida) {
  saida.largura = imagem.largura;
  saida.altura = nova_altura;
  saida.canais = imagem.canais;
  const size_t linha = imagem.largura * imagem.canais;
  saida.bytes.resize(linha * nova_altura);
  const TabelaPesos& t = tabela(imagem.altura, nova_altura);
  // Each source row's stretch of non-zero bytes: zeros sum to the rounding
  // term alone, which writes 0, so an output row is only worked out where
  // one of its source rows holds something (masks are mostly empty).
  std::vector<std::pair<size_t, size_t>> trecho(imagem.altura);
  for (size_t y = 0; y < imagem.altura; ++y) {
    const uint8_t* p = imagem.bytes.data() + y * linha;
    trecho[y] = trecho_nao_nulo(p, linha);
  }
  // Whole rows are accumulated so that memory is read in order.
  std::vector<int32_t> acc(linha);
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
  for (size_t i = 0; i < nova_altura; ++i) {
    size_t a = linha, b = 0;
    for (size_t l = 0; l < t.quantidade[i]; ++l) {
      const auto [ta, tb] = trecho[t.inicio[i] + l];
      if (ta < tb) a = std::min(a, ta), b = std::max(b, tb);
    }
    uint8_t* linha_saida = saida.bytes.data() + i * linha;
    if (a >= b) {
      std::memset(linha_saida, 0, linha);
      continue;
    }
    std::memset(linha_saida, 0, a);
    std::memset(linha_saida + b, 0, linha - b);
    const int32_t* k = t.pesos.data() + i * t.passo;
    const uint8_t* p = imagem.bytes.data() + t.inicio[i] * linha + a;
    uint8_t* d = linha_saida + a;
    // Enlarging reads two or three rows: their sums go straight to bytes.
    switch (t.quantidade[i]) {
      case 2:
#if defined(__x86_64__)
        if (avx2 && k[0] >= 0 && k[1] >= 0 && k[0] <= um_peso && k[1] <= um_peso) {
          linha_vertical_2_avx2(d, p, p + linha, k[0], k[1], b - a);
          continue;
        }
#endif
        linha_vertical_2(d, p, p + linha, k[0], k[1], b - a);
        continue;
      case 3:
        linha_vertical_3(d, p, p + linha, p + 2 * linha, k[0], k[1], k[2], b - a);
        continue;
      default:
        break;
    }
    std::fill(acc.begin() + static_cast<std::ptrdiff_t>(a), acc.begin() + static_cast<std::ptrdiff_t>(b), meio_peso);
    for (size_t l = 0; l < t.quantidade[i]; ++l) somar_linha(acc.data() + a, p + l * linha, k[l], b - a);
    escrever_linha(d, acc.data() + a, b - a);
  }
}

}  // namespace

ImagemPil reamostrar_vertical(const ImagemPil& imagem, size_t nova_altura) {
  ImagemPil saida;
  reamostrar_vertical_em(imagem, nova_altura, saida);
  return saida;
}

ImagemPil redimensionar(const ImagemPil& imagem, size_t largura, size_t altura) {
  ImagemPil saida;
  redimensionar(imagem, largura, altura, saida);
  return saida;
}

void redimensionar(const ImagemPil& imagem, size_t largura, size_t altura, ImagemPil& saida) {
  assert(&saida != &imagem);
  const size_t w = imagem.largura, h = imagem.altura;
  bool horizontal_primeiro;
  if (largura < w && altura < h)
    horizontal_primeiro = !(w * altura < h * largura);
  else if (altura >= h)
    horizontal_primeiro = true;
  else
    horizontal_primeiro = !(largura > w);
  // Passes read the previous result in place; only an unchanged size copies.
  std::optional<ImagemPil> feito;
  const ImagemPil* atual = &imagem;
  auto horizontal = [&] {
    if (atual->largura == largura) return;
    feito = reamostrar_horizontal(*atual, largura);
    atual = &*feito;
  };
  // The vertical pass goes straight into `saida` when it comes last.
  auto vertical = [&](bool ultima) {
    if (atual->altura == altura) return;
    if (ultima) {
      reamostrar_vertical_em(*atual, altura, saida);
      atual = &saida;
      return;
    }
    feito = reamostrar_vertical(*atual, altura);
    atual = &*feito;
  };
  if (horizontal_primeiro) {
    horizontal();
    vertical(true);
  } else {
    vertical(false);
    horizontal();
  }
  if (atual == &saida) return;
  // Not one conditional expression: with `imagem` const it would copy `feito`.
  if (feito)
    saida = std::move(*feito);
  else
    saida = imagem;
}

}  // namespace pil
