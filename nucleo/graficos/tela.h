#pragma once
// The float canvas of the main window's procedural pictures and the volume
// overlay, and the main window's operations on it. Pixels are premultiplied
// RGBA in 32-bit floats, nominally 0..1; colours handed in are 0..255, not
// premultiplied. The overlay keeps its own variants in mostrador/tela.h.
#include <array>
#include <cstddef>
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

// Premultiplied source-over of an opaque colour whose alpha is the coverage
// (callers clamp it to 0..1); nothing for coverage <= 0.
void misturar_pixel(Tela& tela, size_t x, size_t y, CorRgb cor, float cobertura);

// Source-over of a run of pixels at an opacity, over the shorter run.
void compor_linha(std::span<PixelTela> destino, std::span<const PixelTela> origem, float opacidade);

// Separable Gaussian blur of all four channels; taps outside the canvas add
// nothing, so edges fade towards transparent.
Tela desfocar(const Tela& tela, float sigma);

// Soft shadow of a shape (its alpha) blurred at sigma = fator_sigma * escala,
// limited by a per-pixel mask, composited over `destino` (largura x altura).
void desenhar_sombra(const Tela& forma, float escala, size_t largura, size_t altura, std::span<const float> mascara,
                     CorRgb cor, float fator_sigma, float opacidade, std::span<PixelTela> destino);

// 8-bit straight-alpha RGBA bytes of the canvas, rounded half up; the UI turns
// them into its picture type.
ImagemRgba imagem_para_ui(const Tela& tela);

}  // namespace graficos
