// Box-filter blur: three running-sum passes per direction approximate a
// Gaussian at a cost that does not grow with the radius.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/pil/pil.h"

namespace pil {

namespace {

constexpr uint32_t um_fixo = 16777216;  // 1.0 with 24 fractional bits
constexpr uint32_t meio_fixo = 8388608;

// The three box radii of a blur are equal; this is that radius.
float raio_caixa(double raio) {
  const float rho = static_cast<float>(raio);
  const float sigma2 = rho * rho / 3.0f;
  const float L = static_cast<float>(std::sqrt(static_cast<double>(12.0f * sigma2 + 1.0f)));
  const float l = std::floor((L - 1.0f) * 0.5f);
  const float a = ((l + 1.0f) * l - 3.0f * sigma2) * (2.0f * l + 1.0f) / ((sigma2 - (l + 1.0f) * (l + 1.0f)) * 6.0f);
  return l + a;
}

// The pass's fixed-point weights: ww for each of the 2R + 1 whole pixels of
// the box, fw for each of the two pixels just outside it.
struct Pesos {
  int64_t R;
  uint32_t ww, fw;
};

Pesos pesos_caixa(float raio) {
  const int64_t R = numeros::saturar<int32_t>(raio);
  const uint32_t ww = numeros::saturar<uint32_t>(16777216.0f / (2.0f * raio + 1.0f));
  const int64_t fw64 = (static_cast<int64_t>(um_fixo) - (2 * R + 1) * static_cast<int64_t>(ww)) / 2;
  // Modular unsigned arithmetic gives the exact sum: the true value always
  // fits in 32 bits even when fw is slightly negative.
  return {R, ww, static_cast<uint32_t>(fw64)};
}

// p(-R) + ... + p(R) with the edges repeated; em reads positions 0..ultimo.
template <typename Ler>
uint32_t soma_inicial(int64_t R, int64_t ultimo, Ler em) {
  const int64_t dentro = std::min(R, ultimo);
  uint32_t acc = static_cast<uint32_t>(R) * em(0);
  for (int64_t i = 0; i <= dentro; ++i) acc += em(i);
  if (R > ultimo) acc += static_cast<uint32_t>(R - ultimo) * em(ultimo);
  return acc;
}

// The box pass along the columns, as the row pass over the transposed image
// would give, without the transposes: one running sum per column, so the
// inner loop walks whole rows and the compiler vectorises it. The sums are
// integers, so every instruction set gives the same bytes; the AVX2 copy,
// picked at run time where the processor has it, multiplies eight 32-bit
// lanes at once, which the baseline set can only emulate.
__attribute__((target_clones("avx2", "default"))) void passada_colunas(const uint8_t* origem, uint8_t* destino,
                                                                       size_t largura, size_t altura, float raio,
                                                                       std::vector<uint32_t>& acc) {
  const Pesos pesos = pesos_caixa(raio);
  const int64_t R = pesos.R;
  const uint32_t ww = pesos.ww, fw = pesos.fw;
  const int64_t ultimo = static_cast<int64_t>(altura) - 1;
  auto linha = [&](int64_t y) { return origem + static_cast<size_t>(std::clamp<int64_t>(y, 0, ultimo)) * largura; };
  acc.assign(largura, 0);
  for (size_t x = 0; x < largura; ++x)
    acc[x] = soma_inicial(R, ultimo, [&](int64_t y) -> uint32_t { return linha(y)[x]; });
  // The byte rows could alias the sums as far as the compiler knows; they
  // never do, and saying so lets the loop vectorise.
  uint32_t* __restrict a = acc.data();
  for (int64_t y = 0; y <= ultimo; ++y) {
    const uint8_t* __restrict antes = linha(y - R - 1);
    const uint8_t* __restrict depois = linha(y + R + 1);
    const uint8_t* __restrict sai = linha(y - R);
    uint8_t* __restrict d = destino + static_cast<size_t>(y) * largura;
    for (size_t x = 0; x < largura; ++x) {
      d[x] = static_cast<uint8_t>((a[x] * ww + (uint32_t{antes[x]} + depois[x]) * fw + meio_fixo) >> 24);
      a[x] = a[x] + depois[x] - sai[x];
    }
  }
}

}  // namespace

void passada_caixa(std::span<const uint8_t> origem, std::span<uint8_t> destino, size_t comprimento, size_t linhas,
                   float raio) {
  assert(origem.size() >= comprimento * linhas && destino.size() >= comprimento * linhas);
  if (comprimento == 0) return;
  const Pesos pesos = pesos_caixa(raio);
  const int64_t R = pesos.R;
  const uint32_t ww = pesos.ww, fw = pesos.fw;
  const int64_t n = static_cast<int64_t>(comprimento);
  const int64_t ultimo = n - 1;
  // Only the first R + 1 and last R + 1 outputs read past the row's ends;
  // the span between them reads every tap in place.
  const int64_t inicio_livre = std::min(R + 1, n);
  const int64_t fim_livre = std::max(inicio_livre, ultimo - R);
  for (size_t linha = 0; linha < linhas; ++linha) {
    const uint8_t* p = origem.data() + linha * comprimento;
    uint8_t* d = destino.data() + linha * comprimento;
    auto em = [&](int64_t i) -> uint32_t { return p[std::clamp<int64_t>(i, 0, ultimo)]; };
    uint32_t acc = soma_inicial(R, ultimo, [&](int64_t i) -> uint32_t { return p[i]; });
    auto saida = [&](int64_t x, uint32_t antes, uint32_t depois, uint32_t sai) {
      d[x] = static_cast<uint8_t>((acc * ww + (antes + depois) * fw + meio_fixo) >> 24);
      acc = acc + depois - sai;
    };
    int64_t x = 0;
    for (; x < inicio_livre; ++x) saida(x, em(x - R - 1), em(x + R + 1), em(x - R));
    for (; x < fim_livre; ++x) saida(x, p[x - R - 1], p[x + R + 1], p[x - R]);
    for (; x < n; ++x) saida(x, em(x - R - 1), em(x + R + 1), em(x - R));
  }
}

ImagemPil desfocar(const ImagemPil& imagem, double raio) {
  assert(imagem.canais == 1);
  const size_t w = imagem.largura, h = imagem.altura;
  // A radius that is not a number (or infinite) has no blur to give.
  if (!std::isfinite(raio) || w == 0 || h == 0) return imagem;
  // Far past any image the blur is flat; the bound keeps the radius a
  // finite 32-bit float.
  constexpr double raio_maximo = 1e7;
  raio = std::clamp(raio, -raio_maximo, raio_maximo);
  const float caixa = raio_caixa(raio);
  // Three passes along the rows, then three along the columns; two buffers
  // alternate, so the result lands in a.
  std::vector<uint8_t> a(imagem.bytes.size()), b(a.size());
  passada_caixa(imagem.bytes, b, w, h, caixa);
  passada_caixa(b, a, w, h, caixa);
  passada_caixa(a, b, w, h, caixa);
  std::vector<uint32_t> acc;
  passada_colunas(b.data(), a.data(), w, h, caixa, acc);
  passada_colunas(a.data(), b.data(), w, h, caixa, acc);
  passada_colunas(b.data(), a.data(), w, h, caixa, acc);
  ImagemPil saida;
  saida.bytes = std::move(a);
  saida.largura = w;
  saida.altura = h;
  saida.canais = 1;
  return saida;
}

}  // namespace pil
