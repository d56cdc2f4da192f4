#pragma once
// The float canvas of the main window's procedural pictures and the volume
// overlay, and the operations on it. Pixels are premultiplied RGBA in 32-bit
// floats, nominally 0..1; colours handed in are 0..255, not premultiplied.
// The overlay names its variants in mostrador/tela.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"

struct PixelTela {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  friend bool operator==(const PixelTela&, const PixelTela&) = default;
};

struct Tela {
  std::vector<PixelTela> pixels;
  size_t largura = 0;
  size_t altura = 0;

  Tela() = default;
  // Fully transparent.
  Tela(size_t w, size_t h) : pixels(w * h), largura(w), altura(h) {}
};

namespace graficos {

using CorRgb = std::array<float, 3>;
using CorRgba = std::array<float, 4>;

// An opaque colour's 0..1 channels, worked out once for the many pixels a
// pass blends it into.
struct Tinta {
  float r, g, b;
  explicit Tinta(CorRgb c) : r(c[0] / 255), g(c[1] / 255), b(c[2] / 255) {}
};
// Premultiplied source-over of an opaque colour whose alpha is the coverage
// (callers clamp it to 0..1, which is taken as a float); nothing for
// coverage <= 0.
inline void pintar(PixelTela& p, const Tinta& t, double cobertura) {
  const float c = static_cast<float>(cobertura);
  if (!(c > 0)) return;
  const float resto = 1 - c;
  p.r = p.r * resto + t.r * c;
  p.g = p.g * resto + t.g * c;
  p.b = p.b * resto + t.b * c;
  p.a = p.a * resto + c;
}
// The same on the pixel at (x, y); nothing outside the canvas.
void misturar_pixel(Tela& tela, size_t x, size_t y, CorRgb cor, float cobertura);

// Moves the pixel towards the premultiplied colour by the coverage, so that a
// translucent colour replaces a fraction of the pixel instead of compositing
// over it; nothing for coverage <= 0.
void aproximar_pixel(std::span<PixelTela> pixels, size_t indice, CorRgba cor, float cobertura);

// Source-over of one pixel at an opacity.
inline void compor_sobre(PixelTela& d, const PixelTela& s, float opacidade) {
  const float k = s.a * opacidade, resto = 1 - k;
  d.r = d.r * resto + s.r * opacidade;
  d.g = d.g * resto + s.g * opacidade;
  d.b = d.b * resto + s.b * opacidade;
  d.a = d.a * resto + k;
}
// Source-over of a run of pixels at an opacity, over the shorter run.
void compor_linha(std::span<PixelTela> destino, std::span<const PixelTela> origem, float opacidade);

// The Gaussian kernel of the blurs: 2r + 1 weights summing to 1, r = ceil(3
// sigma) and at least 1.
std::vector<float> nucleo_gaussiano(float sigma);

// One blur pass along (passo_coluna, passo_linha): (1, 0) rows, (0, 1)
// columns. Taps outside the canvas add nothing.
std::vector<PixelTela> passo_desfoque(std::span<const float> nucleo, size_t raio, size_t largura, size_t altura,
                                      std::span<const PixelTela> origem, size_t passo_coluna, size_t passo_linha);

// Separable Gaussian blur of all four channels, horizontal then vertical
// pass; taps outside the canvas add nothing, so edges fade towards
// transparent.
Tela desfocar(const Tela& tela, float sigma);

// Blur in straight colour, so that soft edges keep their hue.
Tela desfocar_reto(const Tela& tela, float sigma);

// Columns [x0, x1) and rows [y0, y1) of a canvas.
struct Regiao {
  size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Regiao&, const Regiao&) = default;
};

// Grows the region {w, h, 0, 0} (empty) to hold pixel (x, y).
void ocupar(Regiao& g, size_t x, size_t y);
// compor_linha of two canvases of one size, over the region that holds every
// non-zero pixel of the source: over a zero pixel the source-over leaves the
// destination as it is.
void compor_regiao(Tela& destino, const Tela& origem, Regiao g, float opacidade);
// The part of a largura x altura canvas that a blur at sigma of the pixels in
// `ocupada` may make non-zero (what the region variants below return).
Regiao alcance_desfoque(Regiao ocupada, float sigma, size_t largura, size_t altura);
// The same two blurs into buffers the caller keeps between frames (meio and
// reta are scratch); saida must not be tela.
void desfocar_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio);
void desfocar_reto_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio,
                      std::vector<PixelTela>& reta);
// The same when every pixel of tela outside `ocupada` is zero: the work
// outside it and its reach is skipped, with the same result to the bit.
// Returns the part of saida that may be non-zero.
Regiao desfocar_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio, Regiao ocupada);
Regiao desfocar_reto_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio,
                        std::vector<PixelTela>& reta, Regiao ocupada);

// Soft shadow of a shape (its alpha) blurred at sigma = fator_sigma * escala,
// limited by a per-pixel mask, composited over `destino` (largura x altura).
void desenhar_sombra(const Tela& forma, float escala, size_t largura, size_t altura, std::span<const float> mascara,
                     CorRgb cor, float fator_sigma, float opacidade, std::span<PixelTela> destino);

// 8-bit straight-alpha RGBA bytes of a canvas. `meio_acima`: the colour
// divided by the alpha, every value rounded half up (add 0.5, clamp,
// truncate). `longe_de_zero`: the alpha clamped to 0..1 before the colour is
// divided by it, every value rounded half away from zero.
enum class Conversao : uint8_t { meio_acima, longe_de_zero };
ImagemRgba para_bytes(const Tela& tela, Conversao conversao);
// The same bytes into `saida`, which holds the bytes of `anterior`: only the
// pixels that differ from it are converted again. A picture redrawn every
// frame changes in a few places. When the sizes differ, every pixel.
void para_bytes_mudados(const Tela& tela, const Tela& anterior, Conversao conversao, ImagemRgba& saida);

// The bytes of a run of pixels, 4 a pixel, over the shorter run.
void para_bytes_linha(std::span<const PixelTela> linha, Conversao conversao, std::span<uint8_t> saida);

// The main window's conversion (`meio_acima`); the UI turns the bytes into
// its picture type.
ImagemRgba imagem_para_ui(const Tela& tela);

}  // namespace graficos
