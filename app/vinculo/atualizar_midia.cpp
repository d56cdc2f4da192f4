/*
 * Turns a decoded cover into two RGBA pictures with smoothed corners: a small square and a wide
 * background for the card's right side. Both start from the cover resized by the capa helper and
 * keep nothing between calls. The background takes two passes over the pixels: the first mixes a
 * blurred and a sharp copy and adds up the brightness, the second tones, tints and masks. The
 * passes stay apart because toning for the dark theme needs the average of the whole picture.
 */
#include "app/vinculo/atualizar_midia.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "nucleo/capa/processamento.h"
#include "nucleo/comum/numeros.h"

namespace app::vinculo {

namespace {

constexpr uint32_t lado_capa = 52;
constexpr double raio_capa = 10;
// Cards are never this large; the bound keeps the float planes small.
constexpr int32_t max_lado_cartao = 8192;

double suave(double t) { return t * t * (3 - 2 * t); }

uint8_t byte_de(double v) { return numeros::arredondar_para<uint8_t>(v); }

// clamp(v, lo, hi) that stays defined when a card is too small for its
// corners (hi below lo): the corners then meet in the middle.
double limitar(double v, double lo, double hi) { return std::clamp(v, lo, std::max(lo, hi)); }

}  // namespace

ImagemRgba capa_cartao(const ImagemRgba& capa) {
  ImagemRgba r = capa::ajustar_proporcao(capa, lado_capa, lado_capa);
  const double lo = raio_capa, hi = lado_capa - raio_capa;
  for (uint32_t y = 0; y < r.altura; ++y)
    for (uint32_t x = 0; x < r.largura; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // The distance runs from the pixel centre to the nearest point of the inner 10..42 square.
      // Halfway down the left edge it is 9.5, so coverage is 1 and straight edges stay opaque; at
      // pixel (0, 0) it is about 13.4 and coverage is 0.
      const double dx = cx - std::clamp(cx, lo, hi), dy = cy - std::clamp(cy, lo, hi);
      const double cobertura = std::clamp(0.5 + raio_capa - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
      r.pixels[(static_cast<size_t>(y) * r.largura + x) * 4 + 3] = byte_de(255 * cobertura);
    }
  return r;
}

ImagemRgba fundo_midia(const ImagemRgba& capa, int32_t largura, int32_t altura, bool claro) {
  const int32_t W = std::clamp(largura, 1, max_lado_cartao), H = std::clamp(altura, 1, max_lado_cartao);
  const int32_t h = H;
  // The picture covers only part of the card: a 400 x 150 card gives min(256, 240, 400) = 240
  // columns.
  const auto w = static_cast<int32_t>(std::max<double>(
      std::min({numeros::arredondar(W * 0.64), numeros::arredondar(H * 1.6), static_cast<double>(W)}), 1.0));
  const ImagemRgba fonte = capa::ajustar_proporcao(capa, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);

  std::vector<float> nitido(n * 3);
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < 3; ++k) nitido[i * 3 + k] = fonte.pixels[i * 4 + k];

  const double sigma = h * 0.055;
  // At h = 150 sigma is 8.25 and the radius 21, so the kernel has 43 weights.
  const auto raio = static_cast<size_t>(std::max(std::ceil(sigma * 2.5), 1.0));
  std::vector<float> nucleo(raio * 2 + 1);
  double soma = 0;
  for (size_t i = 0; i < nucleo.size(); ++i) {
    const double d = static_cast<double>(i) - static_cast<double>(raio);
    nucleo[i] = static_cast<float>(std::exp(-d * d / (2 * sigma * sigma)));
    soma += nucleo[i];
  }
  // Weights that add up to 1 keep a flat area at its own brightness.
  for (auto& p : nucleo) p = static_cast<float>(p / soma);
  const auto uw = static_cast<size_t>(w), uh = static_cast<size_t>(h);
  const auto linhas = capa::desfocar_passada(uw, uh, nucleo, raio, nitido, capa::Direcao::horizontal);
  const auto borrado = capa::desfocar_passada(uw, uh, nucleo, raio, linhas, capa::Direcao::vertical);

  std::vector<double> cor(n * 3);
  // One column would make the divisor 0, so 1 stands in.
  const double ultima_coluna = w > 1 ? w - 1 : 1;
  double luminancia = 0;
  for (size_t y = 0; y < uh; ++y)
    for (size_t x = 0; x < uw; ++x) {
      // Fully blurred up to 28% of the width, fully sharp from 72%.
      const double s = suave(std::clamp((x / ultima_coluna - 0.28) / 0.44, 0.0, 1.0));
      const size_t i = (y * uw + x) * 3;
      for (size_t k = 0; k < 3; ++k) cor[i + k] = borrado[i + k] + (nitido[i + k] - borrado[i + k]) * s;
      luminancia += (299 * cor[i] + 587 * cor[i + 1] + 114 * cor[i + 2]) / 1000;
    }
  luminancia /= static_cast<double>(n);

  // Only the dark theme uses this factor: covers brighter than 120 on average are darkened more.
  const double f = luminancia <= 120 ? 0.84 : 0.64;
  const std::array<double, 3> tinta = claro ? std::array<double, 3>{244, 243, 253} : std::array<double, 3>{16, 12, 46};
  const double ultima_linha = h > 1 ? h - 1 : 1;
  ImagemRgba r;
  r.largura = static_cast<uint32_t>(w);
  r.altura = static_cast<uint32_t>(h);
  r.pixels.resize(n * 4);
  for (size_t y = 0; y < uh; ++y) {
    const double u = y / ultima_linha;
    // The top tint fades from 120 to 0 at 30% of the height; the bottom one grows from 45% to 215
    // at the last row.
    const double a = std::max(1 - u / 0.3, 0.0) * 120, b = std::max((u - 0.45) / 0.55, 0.0) * 215;
    const double e = std::max(a, b) / 255;
    for (size_t x = 0; x < uw; ++x) {
      const size_t i = y * uw + x;
      for (size_t k = 0; k < 3; ++k) {
        double c = cor[i * 3 + k];
        c = claro ? c + 0.46 * (255 - c) : std::min(c * f, 255.0);
        r.pixels[i * 4 + k] = byte_de(c + e * (tinta[k] - c));
      }
      // The picture sits at the card's right edge, so x is shifted by W - w to test the corners in
      // card coordinates.
      const double X = static_cast<double>(x) + (W - w) + 0.5, Y = static_cast<double>(y) + 0.5;
      const double dx = X - limitar(X, 14, W - 14), dy = Y - limitar(Y, 14, H - 14);
      // Along a straight edge the outermost pixel is 13.5 away and gets 0, the next is 12.5 away
      // and gets 1, leaving a clear one-pixel rim.
      const double canto = std::clamp(13.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
      const double m = std::min(x / ultima_coluna / 0.58, 1.0);
      r.pixels[i * 4 + 3] = byte_de(255 * canto * suave(m));
    }
  }
  return r;
}

}  // namespace app::vinculo
