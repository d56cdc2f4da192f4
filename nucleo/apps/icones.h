#pragma once
// Icons of executables as RGBA images of a requested size, and PNG bytes of
// an image.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/plataforma/sistema.h"

namespace apps {

// The dark background drawn behind icons without an alpha channel.
inline constexpr uint32_t cor_fundo_icone = 0x331D1C;  // COLORREF of RGB(28, 29, 51)

// Resizes premultiplied pixels to largura x altura (the image module's filter).
using Redimensionar = std::function<ImagemRgba(const ImagemRgba&, uint32_t largura, uint32_t altura)>;

// Extracted at 256 pixels or more, scaled down to `tamanho` when smaller.
std::optional<ImagemRgba> icone_exe(const plataforma::Sistema& s, const std::string& caminho, uint32_t tamanho,
                                    const Redimensionar& redimensionar);
// The icon drawn at n x n, on the dark background when `fundo`; RGBA.
std::optional<ImagemRgba> desenhar_icone(plataforma::RecursosExe& r, const plataforma::Icone& icone, uint32_t n,
                                         bool fundo);
// A PNG file (RGBA, 8 bits per channel); absent for an empty image.
std::optional<std::vector<uint8_t>> codificar_png(const ImagemRgba& imagem);

}  // namespace apps
