#pragma once
// The home grid in logical pixels: rows and cell sizes from the window, a
// card's rectangle, and the snapped target of a move or resize drag.
#include <cstdint>
#include <optional>

#include "nucleo/inicio/grade.h"

namespace inicio {

struct Geometria {
  double largura_conteudo = 0, altura_pagina = 0, largura_coluna = 0, altura_linha = 0;
  int32_t linhas = 2;
};

// The window's physical inner size, its scale factor and the sidebar width.
Geometria medir(double largura, double altura, double escala, double largura_menu);

struct Retangulo {
  double x = 0, y = 0, largura = 0, altura = 0;
};
Retangulo retangulo(const Geometria& g, int32_t l, int32_t c, int32_t a, int32_t w);

// Drag modes: 0 move, 1 left edge, 2 right edge, 3 top edge, 4 bottom edge.
// The card as it follows the pointer, never below 40 pixels either way.
Retangulo seguindo_ponteiro(const Geometria& g, const PosicaoCartao& p, uint8_t modo, double dx, double dy);
// The snapped placement the drag aims at; nothing when no allowed size fits.
std::optional<PosicaoCartao> alvo_arrasto(const Geometria& g, const PosicaoCartao& p, uint8_t modo, double dx,
                                          double dy);

}  // namespace inicio
