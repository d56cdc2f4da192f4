// Box-filter blur: three running-sum passes per direction approximate a
// Gaussian at a cost that does not grow with the radius.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "comum/numeros.h"
#include "pil/pil.h"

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

}  // namespace

void passada_caixa(std::span<const uint8_t> origem, std::span<uint8_t> destino, size_t comprimento, size_t linhas,
                   float raio) {
  assert(origem.size() >= comprimento * linhas && destino.size() >= comprimento * linhas);
  if (comprimento == 0) return;
  const int64_t R = numeros::saturar<int32_t>(raio);
  const uint32_t ww = numeros::saturar<uint32_t>(16777216.0f / (2.0f * raio + 1.0f));
  const int64_t fw64 = (static_cast<int64_t>(um_fixo) - (2 * R + 1) * static_cast<int64_t>(ww)) / 2;
  // Modular unsigned arithmetic gives the exact sum: the true value always
  // fits in 32 bits even when fw is slightly negative.
  const uint32_t fw = static_cast<uint32_t>(fw64);
  const int64_t n = static_cast<int64_t>(comprimento);
  const int64_t ultimo = n - 1;
  for (size_t linha = 0; linha < linhas; ++linha) {
    const uint8_t* p = origem.data() + linha * comprimento;
    uint8_t* d = destino.data() + linha * comprimento;
    auto em = [&](int64_t i) -> uint32_t { return p[std::clamp<int64_t>(i, 0, ultimo)]; };
    // acc = p(-R) + ... + p(R) with the edges repeated.
    const int64_t dentro = std::min(R, ultimo);
    uint32_t acc = static_cast<uint32_t>(R) * p[0];
    for (int64_t i = 0; i <= dentro; ++i) acc += p[i];
    if (R > ultimo) acc += static_cast<uint32_t>(R - ultimo) * p[ultimo];
    for (int64_t x = 0; x < n; ++x) {
      d[x] = static_cast<uint8_t>((acc * ww + (em(x - R - 1) + em(x + R + 1)) * fw + meio_fixo) >> 24);
      acc = acc + em(x + R + 1) - em(x - R);
    }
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
  std::vector<uint8_t> a = imagem.bytes, b(a.size());
  auto tres_passadas = [&](size_t comprimento, size_t linhas) {
    passada_caixa(a, b, comprimento, linhas, caixa);
    passada_caixa(b, a, comprimento, linhas, caixa);
    passada_caixa(a, b, comprimento, linhas, caixa);
  };
  tres_passadas(w, h);
  a = transpor(b, w, h);
  tres_passadas(h, w);
  ImagemPil saida;
  saida.bytes = transpor(b, h, w);
  saida.largura = w;
  saida.altura = h;
  saida.canais = 1;
  return saida;
}

}  // namespace pil
