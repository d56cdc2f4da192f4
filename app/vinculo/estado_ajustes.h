#pragma once
// The settings page's state kept between refreshes: the hot-key capture and
// how the rows learn whether the View-mode window is open.
#include <functional>

#include "nucleo/ajustes/linhas.h"

namespace app::vinculo {

struct EstadoAjustes : ajustes::EstadoCaptura {
  // Whether the View-mode window is open; none: closed.
  std::function<bool()> modo_view_aberto;
};

}  // namespace app::vinculo
