#pragma once
// The widget's cover picture: round, rounded square or grooved disc, with its
// shape mask and a soft drop shadow, laid out as the "capa" asset (a JSON
// header and a byte payload).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/json/escrita.h"

namespace widget {

struct CapaPreparada {
  // {"w": side, "sombra": null or {"w", "h", "x", "y"}}
  json::Valor cabecalho;
  // RGBA picture (side x side x 4), its mask (side x side), then the shadow
  // RGBA (w x h x 4) when there is one.
  std::vector<uint8_t> carga;
};

// `r` is the cover's radius, `m` half the side of the canvas that holds the
// shadow (centred on the cover). Both come from the widget's request.
CapaPreparada preparar_capa(const std::optional<ImagemRgba>& capa, std::string_view forma, double sombra, bool gira,
                            double r, uint64_t m);

// Coverage 0..1 at (px, py) of a circle of diameter `lado` centred at
// (lado/2, lado/2), or of a square of that side with corners rounded by
// `canto`.
double cobertura_forma(double px, double py, double lado, bool quadrado, double canto);

}  // namespace widget
