#pragma once
// The volume overlay's own canvas operations. They differ on purpose from the
// main window's (graficos/tela.h): a translucent colour replaces a fraction of
// the pixel instead of compositing over it, pasting takes straight-alpha
// pictures, and the 8-bit conversion rounds halves away from zero.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "nucleo/graficos/tela.h"
#include "nucleo/imagem/imagem_rgba.h"

namespace mostrador {

using CorRgba = std::array<float, 4>;

// Moves the pixel towards the premultiplied colour by the coverage; nothing
// for coverage <= 0.
void misturar_pixel(std::span<PixelTela> pixels, size_t indice, CorRgba cor, float cobertura);

// Premultiplied source-over of one pixel.
void compor_pixel(std::span<PixelTela> pixels, size_t indice, PixelTela origem);

// Each source pixel scaled by the opacity and composited, over the whole
// destination run (the source is at least as long).
void compor_linha(std::span<PixelTela> destino, std::span<const PixelTela> origem, float opacidade);

// The Gaussian kernel of the blurs: 2r + 1 weights summing to 1, r = ceil(3
// sigma) and at least 1.
std::vector<float> nucleo_gaussiano(float sigma);

// One blur pass along (passo_coluna, passo_linha): (1, 0) rows, (0, 1)
// columns. Taps outside the canvas add nothing.
std::vector<PixelTela> passo_desfoque(std::span<const float> nucleo, size_t raio, size_t largura, size_t altura,
                                      std::span<const PixelTela> origem, size_t passo_coluna, size_t passo_linha);

// Horizontal then vertical pass.
Tela desfocar(const Tela& tela, float sigma);

// Blur in straight colour, so that soft edges keep their hue.
Tela desfocar_reto(const Tela& tela, float sigma);

// The same two blurs into buffers the caller keeps between frames (meio and
// reta are scratch); saida must not be tela.
void desfocar_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio);
void desfocar_reto_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio,
                      std::vector<PixelTela>& reta);

// Pastes a straight-alpha picture at (x, y); parts outside are skipped.
void colar_imagem(Tela& tela, const ImagemRgba& imagem, int64_t x, int64_t y);

// 8-bit straight-alpha RGBA bytes, rounded half away from zero.
ImagemRgba tela_para_bytes(const Tela& tela);

}  // namespace mostrador
