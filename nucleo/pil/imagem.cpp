// Making images, the bounding box, the block shrink and the transpose.
#include <algorithm>
#include <cassert>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "nucleo/pil/pil.h"

namespace pil {

ImagemPil imagem_de_bytes(std::vector<uint8_t> bytes, size_t largura, size_t altura, size_t canais) {
  assert(bytes.size() == largura * altura * canais);
  ImagemPil imagem;
  imagem.bytes = std::move(bytes);
  imagem.largura = largura;
  imagem.altura = altura;
  imagem.canais = canais;
  return imagem;
}

std::optional<Caixa> caixa_limite(const ImagemPil& imagem) {
  assert(imagem.canais == 1);
  const size_t w = imagem.largura;
  if (imagem.bytes.size() < w * imagem.altura) return std::nullopt;
  std::optional<Caixa> caixa;
  for (size_t y = 0; y < imagem.altura; ++y) {
    const uint8_t* linha = imagem.bytes.data() + y * w;
    const uint8_t* fim = linha + w;
    const uint8_t* primeiro = std::find_if(linha, fim, [](uint8_t b) { return b != 0; });
    if (primeiro == fim) continue;
    size_t direita = w;
    while (linha[direita - 1] == 0) --direita;
    const size_t esquerda = static_cast<size_t>(primeiro - linha);
    if (!caixa) {
      caixa = Caixa{esquerda, y, direita, y + 1};
    } else {
      caixa->esquerda = std::min(caixa->esquerda, esquerda);
      caixa->direita = std::max(caixa->direita, direita);
      caixa->baixo = y + 1;
    }
  }
  return caixa;
}

namespace {

[[gnu::target_clones("avx2", "default")]] void somar_colunas(uint32_t* __restrict col, const uint8_t* __restrict p,
                                                             size_t n) {
  for (size_t b = 0; b < n; ++b) col[b] += p[b];
}

#if defined(__x86_64__)
// The sums of a mask's 8 x n blocks, each of the `blocos` whole ones from the
// row's start: a SAD against zero adds eight bytes at once (SSE2, which
// every x86-64 has), the same integer sums as adding them one by one.
void somas_blocos_8(const uint8_t* p, size_t linha, size_t linhas, size_t blocos, uint32_t* somas) {
  const __m128i zero = _mm_setzero_si128();
  size_t b = 0;
  for (; b + 2 <= blocos; b += 2) {
    __m128i acc = zero;
    for (size_t y = 0; y < linhas; ++y)
      acc = _mm_add_epi64(acc,
                          _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + y * linha + b * 8)), zero));
    somas[b] = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
    somas[b + 1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(acc, acc)));
  }
  if (b < blocos) {
    __m128i acc = zero;
    for (size_t y = 0; y < linhas; ++y)
      acc = _mm_add_epi64(acc,
                          _mm_sad_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + y * linha + b * 8)), zero));
    somas[b] = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
  }
}
#endif

}  // namespace

ImagemPil reduzir_blocos(const ImagemPil& imagem, size_t k) {
  assert(k >= 1);
  k = std::max<size_t>(k, 1);
  const size_t w = imagem.largura, h = imagem.altura, c = imagem.canais;
  ImagemPil saida;
  saida.largura = (w + k - 1) / k;
  saida.altura = (h + k - 1) / k;
  saida.canais = c;
  saida.bytes.resize(saida.largura * saida.altura * c);
  const size_t linha = w * c;
  // Column sums over the block's rows first (contiguous, vectorisable), then
  // one pass over them per output row.
  std::vector<uint32_t> colunas(linha);
  std::vector<uint32_t> soma(c);
  uint32_t n_inverso = 0;
  double inverso = 0;
  // A mask shrunk by 8 (the glows) sums its whole blocks straight from the
  // rows; only a narrower last column goes through the column sums.
#if defined(__x86_64__)
  const size_t blocos_8 = c == 1 && k == 8 ? w / 8 : 0;
#else
  const size_t blocos_8 = 0;
#endif
  std::vector<uint32_t> somas_8(blocos_8);
  for (size_t j = 0; j < saida.altura; ++j) {
    const size_t y0 = j * k, y1 = std::min(y0 + k, h);
    const uint32_t* col = colunas.data();
#if defined(__x86_64__)
    if (blocos_8 > 0) somas_blocos_8(imagem.bytes.data() + y0 * linha, linha, y1 - y0, blocos_8, somas_8.data());
#endif
    const size_t coluna_0 = blocos_8 * 8;
    std::fill(colunas.begin() + static_cast<std::ptrdiff_t>(coluna_0), colunas.end(), 0u);
    for (size_t y = y0; y < y1; ++y)
      somar_colunas(colunas.data() + coluna_0, imagem.bytes.data() + y * linha + coluna_0, linha - coluna_0);
    uint8_t* destino = saida.bytes.data() + j * saida.largura * c;
    const uint32_t linhas_bloco = static_cast<uint32_t>(y1 - y0);
    // Whole 8 x 8 blocks count 64 bytes: a power of two, whose reciprocal and
    // product are exact in double precision, so the rounded mean is the
    // integer one, (sum + 32) / 64.
    size_t i = 0;
    if (linhas_bloco == 8)
      for (; i < blocos_8; ++i) destino[i] = static_cast<uint8_t>(std::min<uint32_t>((somas_8[i] + 32) >> 6, 255));
    for (; i < saida.largura; ++i) {
      const size_t x0 = i * k, x1 = std::min(x0 + k, w);
      std::fill(soma.begin(), soma.end(), 0u);
      if (i < blocos_8) {
        soma[0] = somas_8[i];
      } else if (c == 1) {
        // A mask's block: one running sum, kept out of memory.
        uint32_t t = 0;
        for (size_t x = x0; x < x1; ++x) t += col[x];
        soma[0] = t;
      } else {
        for (size_t x = x0; x < x1; ++x)
          for (size_t ch = 0; ch < c; ++ch) soma[ch] += col[x * c + ch];
      }
      const uint32_t n = linhas_bloco * static_cast<uint32_t>(x1 - x0);
      // The rounded mean is taken through the reciprocal in double precision,
      // as the output bytes are defined; it is the same for every whole
      // block, so it is divided out once per count.
      if (n != n_inverso) {
        n_inverso = n;
        inverso = 1.0 / static_cast<double>(n);
      }
      for (size_t ch = 0; ch < c; ++ch) {
        const double media = static_cast<double>(soma[ch] + n / 2) * inverso;
        destino[i * c + ch] = static_cast<uint8_t>(std::min(media, 255.0));
      }
    }
  }
  return saida;
}

std::vector<uint8_t> transpor(std::span<const uint8_t> bytes, size_t largura, size_t altura) {
  assert(bytes.size() == largura * altura);
  std::vector<uint8_t> saida(largura * altura);
  // Tiles keep both the reads and the writes within a few cache lines.
  constexpr size_t bloco = 32;
  for (size_t y0 = 0; y0 < altura; y0 += bloco) {
    const size_t y1 = std::min(y0 + bloco, altura);
    for (size_t x0 = 0; x0 < largura; x0 += bloco) {
      const size_t x1 = std::min(x0 + bloco, largura);
      for (size_t y = y0; y < y1; ++y)
        for (size_t x = x0; x < x1; ++x) saida[x * altura + y] = bytes[y * largura + x];
    }
  }
  return saida;
}

}  // namespace pil
