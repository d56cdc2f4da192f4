#pragma once
// The channels' volume pictures: a ring gauge with a knob, or a vertical
// slider, in the colours of a theme's chart palette.
#include <cstdint>
#include <optional>

#include "nucleo/imagem/imagem_rgba.h"

namespace graficos {

struct PedidoVolume {
  uint32_t tamanho = 0;
  int32_t nivel = 0;           // 0..127
  bool vivo = false;           // the channel has a value and is not muted
  bool mudo = false;           // drawn only in the slider style
  std::optional<int32_t> pot;  // the pot's position 0..127, when it reported one
};

// Ring style: a tamanho x tamanho picture.
ImagemRgba desenhar_anel(uint8_t tema, const PedidoVolume& pedido);
// Slider style: 60 x 138 for size 140, 84 x 204 for 240, else 44 x 88.
ImagemRgba desenhar_deslizante(uint8_t tema, const PedidoVolume& pedido);

}  // namespace graficos
