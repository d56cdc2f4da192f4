/*
 * Scales RGBA pictures in two passes, first across the rows and then down the columns.
 * pesos_reamostragem turns a source and a destination length into normalised weight windows, and
 * redimensionar asks it for one table per axis. The vertical table is needed before the first
 * pass, because it decides which source rows are filtered into the intermediate buffer. The second
 * pass combines those rows into the output bytes. Nothing is kept between calls.
 */
#include "nucleo/imagem/redimensionar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace imagem {
namespace {

constexpr double lobos = 3.0;  // Lanczos a

double sinc(double x) {
  // The quotient below would be 0/0 here; 1 is its limit.
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos(double x) { return std::abs(x) < lobos ? sinc(x) * sinc(x / lobos) : 0.0; }

}  // namespace

std::vector<PesoReamostragem> pesos_reamostragem(uint32_t origem, uint32_t destino) {
  std::vector<PesoReamostragem> entradas;
  if (destino == 0) return entradas;
  const double escala = double(origem) / double(destino);
  // Shrinking stretches the kernel by the scale so that skipped detail is averaged instead of
  // aliasing; enlarging keeps it at radius 3. Going from 100 to 50 gives escala 2 and raio 6, so
  // index 10 has centro 21 and reads the 12 pixels from 15 to 26.
  const double suporte = std::max(escala, 1.0);
  const double raio = lobos * suporte;
  entradas.resize(destino);
  for (uint32_t i = 0; i < destino; ++i) {
    const double centro = (i + 0.5) * escala;
    const double primeiro = std::max(std::floor(centro - raio + 0.5), 0.0);
    const double fim = std::min(std::floor(centro + raio + 0.5), double(origem));
    PesoReamostragem& e = entradas[i];
    e.primeiro = size_t(primeiro);
    // A source length of 0 ends here, leaving the entry without weights.
    if (fim <= primeiro) continue;
    const size_t n = size_t(fim - primeiro);
    e.pesos.resize(n);
    double soma = 0.0;
    for (size_t k = 0; k < n; ++k) {
      const double p = primeiro + double(k);
      e.pesos[k] = lanczos((p - centro + 0.5) / suporte);
      soma += e.pesos[k];
    }
    // Windows clipped at the picture's border lose part of the kernel; dividing by the sum keeps a
    // flat colour flat there.
    if (soma != 0.0)
      for (double& w : e.pesos) w /= soma;
  }
  return entradas;
}

ImagemRgba redimensionar(const ImagemRgba& origem, uint32_t largura, uint32_t altura) {
  ImagemRgba destino;
  destino.largura = largura;
  destino.altura = altura;
  destino.pixels.assign(size_t(largura) * altura * 4, 0);
  if (largura == 0 || altura == 0) return destino;
  // Rows are indexed from the declared size further down, so a buffer that disagrees with it
  // yields a zero-filled picture.
  if (origem.pixels.size() != size_t(origem.largura) * origem.altura * 4) return destino;

  const auto horizontal = pesos_reamostragem(origem.largura, largura);
  const auto vertical = pesos_reamostragem(origem.altura, altura);

  // Only the source rows that some destination row reads are filtered.
  size_t linha_min = origem.altura, linha_max = 0;
  for (const auto& e : vertical)
    if (!e.pesos.empty()) {
      linha_min = std::min(linha_min, e.primeiro);
      linha_max = std::max(linha_max, e.primeiro + e.pesos.size());
    }
  // A source of height 0 leaves both bounds at 0.
  if (linha_min >= linha_max) return destino;

  // Horizontal pass in double precision, no rounding until the end.
  const size_t passo = size_t(largura) * 4;
  std::vector<double> meio((linha_max - linha_min) * passo, 0.0);
  std::vector<double> linha(size_t(origem.largura) * 4);
  for (size_t y = linha_min; y < linha_max; ++y) {
    const uint8_t* bytes = &origem.pixels[y * size_t(origem.largura) * 4];
    for (size_t i = 0; i < linha.size(); ++i) linha[i] = bytes[i];
    double* saida = &meio[(y - linha_min) * passo];
    for (uint32_t x = 0; x < largura; ++x) {
      const auto& e = horizontal[x];
      const double* s = linha.data() + e.primeiro * 4;
      double r = 0, g = 0, b = 0, a = 0;
      for (double w : e.pesos) {
        r += s[0] * w;
        g += s[1] * w;
        b += s[2] * w;
        a += s[3] * w;
        s += 4;
      }
      saida[x * 4 + 0] = r;
      saida[x * 4 + 1] = g;
      saida[x * 4 + 2] = b;
      saida[x * 4 + 3] = a;
    }
  }

  // Vertical pass: each destination row sums whole intermediate rows in
  // weight order, so every value is added up in the same order as a
  // per-pixel loop would.
  std::vector<double> soma(passo);
  for (uint32_t y = 0; y < altura; ++y) {
    const auto& e = vertical[y];
    if (e.pesos.empty()) continue;
    std::fill(soma.begin(), soma.end(), 0.0);
    for (size_t k = 0; k < e.pesos.size(); ++k) {
      const double w = e.pesos[k];
      // The buffer starts at source row linha_min, hence the shift.
      const double* linha = &meio[(e.primeiro + k - linha_min) * passo];
      for (size_t i = 0; i < passo; ++i) soma[i] += linha[i] * w;
    }
    uint8_t* saida = &destino.pixels[size_t(y) * passo];
    // The kernel's negative lobes can push sums below 0 or above 255, so the clamp must precede
    // the cast.
    for (size_t i = 0; i < passo; ++i) saida[i] = uint8_t(std::clamp(std::round(soma[i]), 0.0, 255.0));
  }
  return destino;
}

}  // namespace imagem
