#pragma once
// The visualiser ring (bars, dots or outline) and the bass waves as an
// anti-aliased alpha mask. Also drawn by the View mode's centre visual.
#include <span>
#include <string_view>
#include <utility>

#include "nucleo/pil/pil.h"

namespace widget::mascaras {

// One channel, lado x lado, centred at (centro, centro).
ImagemPil desenhar_visualizador(std::span<const double> barras, std::span<const std::pair<double, double>> ondas,
                                std::string_view estilo, size_t lado, double raio, double centro, double rotacao,
                                double nivel, double espessura, double altura);

// The same drawing stroked by cairo, as paths: the outline styles go this
// way; for the others it is the reference the faster strokes are held to.
ImagemPil desenhar_visualizador_cairo(std::span<const double> barras, std::span<const std::pair<double, double>> ondas,
                                      std::string_view estilo, size_t lado, double raio, double centro, double rotacao,
                                      double nivel, double espessura, double altura);

}  // namespace widget::mascaras
