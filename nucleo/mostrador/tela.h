#pragma once
// The volume overlay's canvas operations. Some differ on purpose from the
// main window's (graficos/tela.h): a translucent colour replaces a fraction of
// the pixel instead of compositing over it, pasting takes straight-alpha
// pictures, and the 8-bit conversion rounds halves away from zero.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "nucleo/graficos/tela.h"
#include "nucleo/imagem/imagem_rgba.h"

namespace mostrador {

using graficos::CorRgba;

// Moves the pixel towards the premultiplied colour by the coverage
// (graficos::aproximar_pixel); nothing for coverage <= 0. Inline: it runs
// for every pixel the overlay draws.
inline void misturar_pixel(std::span<PixelTela> pixels, size_t indice, CorRgba cor, float cobertura) {
  graficos::aproximar_pixel(pixels, indice, cor, cobertura);
}

// Premultiplied source-over of one pixel.
void compor_pixel(std::span<PixelTela> pixels, size_t indice, PixelTela origem);

// The overlay composes and blurs as the main window does.
using graficos::compor_linha;
using graficos::desfocar;
using graficos::desfocar_em;
using graficos::desfocar_reto;
using graficos::desfocar_reto_em;
using graficos::nucleo_gaussiano;
using graficos::passo_desfoque;

// Pastes a straight-alpha picture at (x, y); parts outside are skipped.
void colar_imagem(Tela& tela, const ImagemRgba& imagem, int64_t x, int64_t y);

// 8-bit straight-alpha RGBA bytes, rounded half away from zero.
ImagemRgba tela_para_bytes(const Tela& tela);
// The same into `bytes`, which holds the bytes of `anterior`: only pixels
// that differ from it are converted (graficos::para_bytes_mudados).
void tela_para_bytes_mudados(const Tela& tela, const Tela& anterior, ImagemRgba& bytes);
// The same conversion of a run of pixels into its bytes.
void linha_para_bytes(std::span<const PixelTela> linha, std::span<uint8_t> bytes);

}  // namespace mostrador
