#pragma once
// The visualiser's ring of spectrum bars and its bass waves as an
// anti-aliased coverage mask, shared by the widget and the View's centre
// visual. Lines and ellipses are stroked by Cairo on a premultiplied buffer,
// pixel centres at +0.5 as the ring's geometry expects.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "pil/pil.h"

namespace gdip {

struct Onda {
  double idade = 0;   // 0..1
  double forca = 0;   // 0..1
};

// One-channel lado x lado picture of the ring centred at (centro, centro):
// "barras" lines, "pontos" dots, "off" nothing but waves, any other style a
// closed outline through the bar tips. `nivel` fades the whole shape;
// `espessura` and `altura` scale the bars' width and reach.
ImagemPil desenhar_visualizador(const std::vector<double>& barras, const std::vector<Onda>& ondas,
                                std::string_view estilo, size_t lado, double raio, double centro, double rotacao,
                                double nivel, double espessura, double altura);

}  // namespace gdip
