// Square cover, median-cut accent colour and HSL conversion.
#include "nucleo/letra/capa.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "nucleo/comum/numeros.h"
#include "nucleo/imagem/decodificar.h"
#include "nucleo/imagem/redimensionar.h"

namespace letra {

namespace {

constexpr uint32_t cor_sem_capa = 0x6B9AFF;    // (255, 154, 107)
constexpr uint32_t cor_capa_cinza = 0xF5EBEB;  // (235, 235, 245)
constexpr uint32_t lado_amostra = 24;
constexpr size_t caixas_maximas = 6;
constexpr float pontuacao_minima = 0.08f;

using Pixel = std::array<uint8_t, 3>;
using CaixaCor = std::vector<Pixel>;

// Red goes to the lowest byte: (255, 154, 107) gives 0x6B9AFF.
inline uint32_t bgr(uint8_t r, uint8_t g, uint8_t b) { return r | uint32_t{g} << 8 | uint32_t{b} << 16; }

// The channel with the largest range (the later channel on a tie) and that
// range; 0, 0 for an empty box.
std::pair<size_t, uint32_t> canal_largo(const CaixaCor& caixa) {
  // The same answer a uniform box gets, where the tie rule ends on channel 2 with range 0.
  if (caixa.empty()) return {2, 0};
  Pixel mn = caixa[0], mx = caixa[0];
  for (const Pixel& p : caixa)
    for (size_t c = 0; c < 3; ++c) {
      mn[c] = std::min(mn[c], p[c]);
      mx[c] = std::max(mx[c], p[c]);
    }
  size_t canal = 0;
  uint32_t faixa = 0;
  for (size_t c = 0; c < 3; ++c) {
    const uint32_t f = uint32_t{mx[c]} - mn[c];
    if (f >= faixa) canal = c, faixa = f;
  }
  return {canal, faixa};
}

// Splits the highest-scoring box (count x range; the later box on a tie)
// until 6 boxes or every box is uniform.
std::vector<CaixaCor> corte_mediano(CaixaCor todos) {
  std::vector<CaixaCor> caixas;
  caixas.push_back(std::move(todos));
  while (caixas.size() < caixas_maximas) {
    size_t melhor = 0, canal = 0;
    uint64_t melhor_pontos = 0;
    uint32_t faixa_melhor = 0;
    for (size_t i = 0; i < caixas.size(); ++i) {
      const auto [c, f] = canal_largo(caixas[i]);
      const uint64_t pontos = uint64_t{caixas[i].size()} * f;
      if (i == 0 || pontos >= melhor_pontos) melhor = i, canal = c, melhor_pontos = pontos, faixa_melhor = f;
    }
    // The best score is 0 only when all scores are, so nothing is left to split. A range above 0
    // needs at least two pixels, so neither half below is empty.
    if (faixa_melhor == 0) break;
    // The last box fills the gap, which changes the order of the boxes, and that order decides
    // later ties.
    CaixaCor caixa = std::move(caixas[melhor]);
    caixas[melhor] = std::move(caixas.back());
    caixas.pop_back();
    std::stable_sort(caixa.begin(), caixa.end(),
                     [canal](const Pixel& a, const Pixel& b) { return a[canal] < b[canal]; });
    // Splits by count and not by value: 5 pixels become 2 and 3, and equal values can fall on both
    // sides.
    const size_t meio = caixa.size() / 2;
    caixas.emplace_back(caixa.begin(), caixa.begin() + static_cast<std::ptrdiff_t>(meio));
    caixas.emplace_back(caixa.begin() + static_cast<std::ptrdiff_t>(meio), caixa.end());
  }
  return caixas;
}

// All three run from 0 to 1; the hue is a fraction of a turn, not degrees.
struct Hsl {
  float h = 0, s = 0, l = 0;
};

// Takes channels from 0 to 1. For (1, 0.5, 0): l = 0.5, d = 1, s = 1 and h = 0.5 / 6, about 0.083,
// which is 30 degrees.
Hsl para_hsl(float r, float g, float b) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hsl c;
  c.l = (mx + mn) / 2;
  // A grey keeps hue and saturation 0; going on would divide by d = 0.
  if (mx == mn) return c;
  const float d = mx - mn;
  c.s = c.l <= 0.5f ? d / (mx + mn) : d / (2 - mx - mn);
  float h;
  if (mx == r)
    h = (g - b) / d;
  else if (mx == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  h /= 6;
  // Negative when red is the largest and blue exceeds green: (1, 0, 0.5) gives -0.083, which
  // becomes 0.917.
  if (h < 0) h += 1;
  // Adding 1 to a tiny negative value can round to exactly 1.
  if (h >= 1) h -= 1;
  c.h = h;
  return c;
}

// Averages each box of corte_mediano, scores the averages and builds the accent from the best one.
// Alpha is ignored.
uint32_t cor_dos_pixels(const ImagemRgba& amostra) {
  CaixaCor pixels;
  const size_t n = amostra.pixels.size() / 4;
  pixels.reserve(n);
  for (size_t i = 0; i < n; ++i)
    pixels.push_back({amostra.pixels[i * 4], amostra.pixels[i * 4 + 1], amostra.pixels[i * 4 + 2]});
  // Holds only for a sample of lado_amostra squared pixels, the size cor_da_capa makes.
  const float total = static_cast<float>(lado_amostra * lado_amostra);
  float melhor = -1;
  Hsl escolhida;
  for (const CaixaCor& caixa : corte_mediano(std::move(pixels))) {
    // A sample without pixels gives one empty box, whose average would divide by zero.
    if (caixa.empty()) continue;
    std::array<uint32_t, 3> soma{};
    for (const Pixel& p : caixa)
      for (size_t c = 0; c < 3; ++c) soma[c] += p[c];
    const float quantos = static_cast<float>(caixa.size());
    const Hsl hsl = para_hsl(static_cast<float>(soma[0]) / quantos / 255, static_cast<float>(soma[1]) / quantos / 255,
                             static_cast<float>(soma[2]) / quantos / 255);
    // The power of 0.3 flattens the share, so a small vivid box can beat a large dull one: at
    // lightness 0.5, a quarter of the pixels with saturation 1 scores 0.66, all of them with
    // saturation 0.5 score 0.5.
    const float pontos = std::pow(quantos / total, 0.3f) * (1 - std::fabs(hsl.l - 0.5f)) * hsl.s;
    if (pontos > melhor) melhor = pontos, escolhida = hsl;
  }
  // Also taken when no box was scored, since melhor is then still -1.
  if (melhor < pontuacao_minima) return cor_capa_cinza;
  // The hue stays as found; lightness is forced into a narrow bright band and saturation raised by
  // a fifth, up to 1.
  return cor_hsl(escolhida.h, std::clamp(escolhida.l, 0.62f, 0.72f), std::min(escolhida.s * 1.2f, 1.0f));
}

}  // namespace

std::optional<ImagemRgba> capa_quadrada(std::span<const uint8_t> bytes) {
  auto decodificada = imagem::decodificar(bytes, imagem::pixels_capa);
  if (!decodificada) return std::nullopt;
  const ImagemRgba& im = *decodificada;
  const uint32_t s = std::min(im.largura, im.altura);
  // A 300 x 200 cover gives s = 200, x0 = 50 and y0 = 0. An odd difference leaves the extra pixel
  // on the right or at the bottom.
  const size_t x0 = (im.largura - s) / 2, y0 = (im.altura - s) / 2;
  ImagemRgba q;
  q.largura = q.altura = s;
  q.pixels.resize(size_t{s} * s * 4);
  for (size_t y = 0; y < s; ++y)
    std::copy_n(im.pixels.data() + ((y0 + y) * im.largura + x0) * 4, size_t{s} * 4, q.pixels.data() + y * s * 4);
  for (size_t i = 3; i < q.pixels.size(); i += 4) q.pixels[i] = 255;
  return q;
}

uint32_t cor_da_capa(const std::optional<ImagemRgba>& capa) {
  if (!capa) return cor_sem_capa;
  return cor_dos_pixels(imagem::redimensionar(*capa, lado_amostra, lado_amostra));
}

// p and q are the lowest and highest channel values, and each channel reads the same curve a third
// of a turn apart. Hue 0, lightness 0.5 and saturation 1 give q = 1 and p = 0, hence 0x0000FF,
// pure red.
uint32_t cor_hsl(float matiz, float luminosidade, float saturacao) {
  const float l = luminosidade, s = saturacao;
  const float q = l <= 0.5f ? l * (1 + s) : l + s - l * s;
  const float p = 2 * l - q;
  auto canal = [&](float t) -> uint8_t {
    // fmod keeps the sign, so a negative t still needs the 1 added below.
    t = std::fmod(t, 1.0f);
    if (t < 0) t += 1;
    float v;
    if (t < 1.0f / 6)
      v = p + (q - p) * 6 * t;
    else if (t < 1.0f / 2)
      v = q;
    else if (t < 2.0f / 3)
      v = p + (q - p) * (2.0f / 3 - t) * 6;
    else
      v = p;
    return numeros::saturar<uint8_t>(std::clamp(v * 255, 0.0f, 255.0f));
  };
  return bgr(canal(matiz + 1.0f / 3), canal(matiz), canal(matiz - 1.0f / 3));
}

}  // namespace letra
