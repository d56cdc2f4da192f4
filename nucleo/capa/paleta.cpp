/*
 * Reduces an RGB picture to a short palette and one palette index per pixel. The median cut keeps
 * splitting boxes of pixels along their widest channel and averages each box into a colour; the
 * diffusion then picks the nearest colour for each pixel and passes the rounding error on to its
 * neighbours. The caller carries the palette from one step to the other, and its order must not
 * change afterwards because the indices refer to it.
 */
#include "nucleo/capa/paleta.h"

#include <algorithm>
#include <limits>

namespace capa {

CanalLargo canal_mais_largo(std::span<const Rgb> pixels) {
  if (pixels.empty()) return {};
  Rgb menor = pixels[0], maior = pixels[0];
  for (const Rgb& p : pixels)
    for (int c = 0; c < 3; ++c) {
      menor[c] = std::min(menor[c], p[c]);
      maior[c] = std::max(maior[c], p[c]);
    }
  CanalLargo melhor;
  for (uint8_t c = 0; c < 3; ++c) {
    const uint32_t faixa = uint32_t(maior[c] - menor[c]);
    // Strict, so a tie keeps the earlier channel: ranges 10, 10, 4 choose red. A single colour
    // never beats the initial 0, and the median cut reads that as a box it cannot split.
    if (faixa > melhor.faixa) melhor = {c, faixa};
  }
  return melhor;
}

std::vector<Rgb> corte_mediano(std::span<const Rgb> pixels, size_t maximo) {
  struct Caixa {
    std::vector<Rgb> pixels;
    CanalLargo largo;
  };
  auto caixa = [](std::vector<Rgb> p) {
    const CanalLargo l = canal_mais_largo(p);
    return Caixa{std::move(p), l};
  };
  std::vector<Caixa> caixas;
  if (pixels.empty() || maximo == 0) return {};
  caixas.push_back(caixa({pixels.begin(), pixels.end()}));
  while (caixas.size() < maximo) {
    // The splittable box with most pixels; on a tie the last one.
    size_t escolhida = caixas.size();
    for (size_t i = 0; i < caixas.size(); ++i) {
      const Caixa& c = caixas[i];
      // Splitting a single colour would only add duplicates to the palette. When no box passes
      // this test the loop ends early, with fewer than `maximo` colours.
      if (c.pixels.size() < 2 || c.largo.faixa < 1) continue;
      if (escolhida == caixas.size() || c.pixels.size() >= caixas[escolhida].pixels.size()) escolhida = i;
    }
    if (escolhida == caixas.size()) break;
    Caixa c = std::move(caixas[escolhida]);
    // The last box fills the gap, which fixes the palette's order: with boxes A, B, C and A
    // chosen, the list becomes C, B and then A's two halves. The test avoids moving a box onto
    // itself.
    if (escolhida + 1 != caixas.size()) caixas[escolhida] = std::move(caixas.back());
    caixas.pop_back();
    const uint8_t canal = c.largo.canal;
    // Stable, so pixels equal in this channel keep their order and the same input is always cut
    // into the same halves.
    std::stable_sort(c.pixels.begin(), c.pixels.end(),
                     [canal](const Rgb& a, const Rgb& b) { return a[canal] < b[canal]; });
    // Five pixels split into 2 and 3. A chosen box has at least two, so neither half is empty and
    // the mean below never divides by zero.
    const auto meio = c.pixels.begin() + std::ptrdiff_t(c.pixels.size() / 2);
    caixas.push_back(caixa({c.pixels.begin(), meio}));
    caixas.push_back(caixa({meio, c.pixels.end()}));
  }
  std::vector<Rgb> paleta;
  for (const Caixa& c : caixas) {
    uint64_t soma[3] = {0, 0, 0};
    for (const Rgb& p : c.pixels)
      for (int k = 0; k < 3; ++k) soma[k] += p[k];
    const uint64_t n = c.pixels.size();
    paleta.push_back({uint8_t(soma[0] / n), uint8_t(soma[1] / n), uint8_t(soma[2] / n)});
  }
  return paleta;
}

std::vector<uint8_t> difundir(std::span<const Rgb> pixels, uint32_t largura, uint32_t altura,
                              std::span<const Rgb> paleta) {
  const size_t n = size_t(largura) * altura;
  std::vector<uint8_t> indices(n, 0);
  if (pixels.size() != n || paleta.empty()) return indices;
  std::vector<std::array<float, 3>> trabalho(n);
  for (size_t i = 0; i < n; ++i) trabalho[i] = {float(pixels[i][0]), float(pixels[i][1]), float(pixels[i][2])};
  std::vector<std::array<float, 3>> cores(paleta.size());
  for (size_t i = 0; i < paleta.size(); ++i) cores[i] = {float(paleta[i][0]), float(paleta[i][1]), float(paleta[i][2])};

  auto somar = [&](size_t i, const std::array<float, 3>& erro, float fracao) {
    for (int k = 0; k < 3; ++k) trabalho[i][k] += erro[k] * fracao;
  };
  for (uint32_t y = 0; y < altura; ++y)
    for (uint32_t x = 0; x < largura; ++x) {
      const size_t i = size_t(y) * largura + x;
      std::array<float, 3> v = trabalho[i];
      // Only the copy is clamped, and the error is measured from it: an accumulated 270 counts as
      // 255, so against a palette value of 250 it passes on 5, not 20.
      for (float& c : v) c = std::clamp(c, 0.0f, 255.0f);
      size_t melhor = 0;
      float menor = std::numeric_limits<float>::infinity();
      for (size_t p = 0; p < cores.size(); ++p) {
        const float dr = v[0] - cores[p][0], dg = v[1] - cores[p][1], db = v[2] - cores[p][2];
        const float d = dr * dr + dg * dg + db * db;
        // On equal distances the earlier palette entry wins.
        if (d < menor) {
          menor = d;
          melhor = p;
        }
      }
      // An index is one byte, so the palette may hold at most 256 colours.
      indices[i] = uint8_t(melhor);
      const std::array<float, 3> erro{v[0] - cores[melhor][0], v[1] - cores[melhor][1], v[2] - cores[melhor][2]};
      const bool ultima_coluna = x + 1 == largura, ultima_linha = y + 1 == altura;
      // Only pixels not yet visited receive error. An error of 16 gives 7 to the right, 3 below
      // left, 5 below and 1 below right; shares that would fall outside the picture are dropped.
      if (!ultima_coluna) somar(i + 1, erro, 7.0f / 16.0f);
      if (!ultima_linha) {
        if (x > 0) somar(i + largura - 1, erro, 3.0f / 16.0f);
        somar(i + largura, erro, 5.0f / 16.0f);
        if (!ultima_coluna) somar(i + largura + 1, erro, 1.0f / 16.0f);
      }
    }
  return indices;
}

}  // namespace capa
