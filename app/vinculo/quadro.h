#pragma once
// The window frame's handlers: moving, resizing, minimising, maximising,
// restoring and closing the frameless main window, quitting, pages, tabs
// and themes, the interface zoom that fits the layout into a small window.
#include <cstdint>
#include <optional>

#include "app/janela/tipos_raiz.h"
#include "app/vinculo/contexto_ui.h"

namespace app::vinculo {

// The system scale last seen and the zoom last applied, in thousandths.
struct MemoriaEscala {
  uint32_t base = 0, aplicado = 0;
};

struct AjusteZoom {
  bool mudar_menu = false;
  double largura_menu = 220;
  bool mudar_zoom = false;
  double zoom = 1;
};
// The fit for a window of physical size (largura, altura) at scale factor
// `fator` (physical per logical pixel), with the sidebar now `largura_menu`.
AjusteZoom ajustar_zoom(MemoriaEscala& m, uint32_t largura, uint32_t altura, double fator, double largura_menu);

// The window's close request: true when the window is only hidden (the
// program stays in the tray); without a tray the process ends.
bool pedido_fechar(const ContextoUi& ctx);

}  // namespace app::vinculo
