#pragma once
// Where the widget's parts go inside its window. Pure: the settings page's
// preview calls it too, with its own scale and bounds.
#include <cstdint>
#include <optional>

#include "nucleo/widget/modelo.h"

namespace widget::janela {

struct LayoutWidget {
  bool tem_letra = false;
  int64_t letra_x = 0, letra_y = 0, letra_largura = 0, letra_altura = 0, letra_tamanho = 0;
  bool tem_titulo = false;
  int64_t titulo_x = 0, titulo_y = 0, titulo_largura = 0, titulo_altura = 0;
  double escala = 1;
  double raio = 0;
  int64_t metade = 0;
  int64_t metade_sem_ondas = 0;
  int64_t largura = 0, altura = 0;
  int64_t ancora_x = 0, ancora_y = 0;
  // Extents of the visible content around the anchor (left and top negative).
  int64_t ext_esquerda = 0, ext_topo = 0, ext_direita = 0, ext_base = 0;
  friend bool operator==(const LayoutWidget&, const LayoutWidget&) = default;
};

struct Limites {
  double largura = 0;
  double altura = 0;
};

// With bounds the scale shrinks (at most three passes) until the content fits.
LayoutWidget calcular_layout(const modelo::ConfigWidget& c, double escala, std::optional<Limites> limites = {});

}  // namespace widget::janela
