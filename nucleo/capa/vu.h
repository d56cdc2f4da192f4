#pragma once
// The VU meters of the Aplicativos page's rows, one per row index, made on
// demand. The list only grows: a row keeps its meter (and its levels) while
// the window lives. The window binding state holds one MedidoresCanais.
#include <cstddef>
#include <vector>

#include "nucleo/plataforma/relogio.h"
#include "nucleo/vu/medidor.h"

namespace capa {

struct MedidoresCanais {
  std::vector<vu::MedidorVu> medidores;
};

// The meter of row `indice`; every missing meter up to it is made compact at
// 146 x 46 (14 bars, 137 x 46 pixels, baseline 35, offset 4).
vu::MedidorVu& imagem_vu_canal(MedidoresCanais& lista, plataforma::Relogio& relogio, std::size_t indice);

}  // namespace capa
