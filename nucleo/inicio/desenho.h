#pragma once
// Pictures of the home page drawn in software: the edit frame of a card, the
// Equalizador card's response curve, and the white pill outline the window
// frame asks for.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"

namespace inicio {

using Rgb = std::array<uint8_t, 3>;

// Signed distance from (px, py) to a rectangle of half-extents (hx, hy)
// centred at (cx, cy) with corner radius r; negative inside.
double distancia_retangulo_arredondado(double px, double py, double cx, double cy, double hx, double hy, double r);

// A translucent dark fill with a 2-pixel accent band along a rounded edge.
ImagemRgba moldura_edicao(uint32_t largura, uint32_t altura);

// White, with only alpha: a line about 1.2 pixels wide just inside the
// border of a pill of the full size.
ImagemRgba contorno_pilula(uint32_t largura, uint32_t altura);

// Monotone cubic (Fritsch-Carlson) through the points, 12 samples per
// interval plus the last point.
std::vector<std::pair<double, double>> amostrar_curva(const std::vector<std::pair<double, double>>& pontos);
// The polyline drawn anti-aliased about 4 pixels wide in one colour.
ImagemRgba desenhar_curva(uint32_t largura, uint32_t altura, const std::vector<std::pair<double, double>>& linha,
                          Rgb cor);

// a + (b - a) * t per channel, rounded and clamped.
Rgb misturar(Rgb a, Rgb b, double t);

}  // namespace inicio
