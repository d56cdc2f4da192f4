#pragma once
// Small image, colour and geometry routines of the cover pictures on the main
// window's pages. All pure.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"

namespace capa {

// The centre of the image cut to the target's aspect ratio, resized to
// exactly largura x altura (both at least 1).
ImagemRgba ajustar_proporcao(const ImagemRgba& imagem, uint32_t largura, uint32_t altura);

enum class Direcao { horizontal, vertical };

// One convolution pass over an RGB plane (three floats a pixel, row-major):
// output = sum of nucleo[i] * source at offset i - centro along the
// direction, edge pixels repeated outwards. The weights are used as given.
std::vector<float> desfocar_passada(size_t largura, size_t altura, std::span<const float> nucleo, size_t centro,
                                    std::span<const float> plano, Direcao direcao);

// At most n characters: the first n - 1 and "…" when the text is longer.
std::string encurtar_texto(std::string_view texto, size_t n);

// "capa" is the fixed accent of a missing cover; any other text is a hex
// colour (graficos::cor_hex). Packed as graficos::cor_rgba.
uint32_t cor_por_nome(std::string_view texto);

struct Distancia {
  float distancia = 0;
  float quadrado = 0;
};

// From (px, py) to the nearest point of the segment a-b.
Distancia distancia_segmento(float px, float py, float ax, float ay, float bx, float by);

}  // namespace capa
