#pragma once
// The desktop's windows, hot keys and synthetic keys over an X11 display:
// windows and focus through the window manager's EWMH properties, hot keys
// as key grabs on the root window, synthetic keys and the key state through
// the XTEST extension. Each service has its own connection.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/atalhos.h"
#include "nucleo/plataforma/estado_teclas.h"
#include "nucleo/plataforma/janelas.h"
#include "nucleo/plataforma/processos.h"
#include "nucleo/plataforma/teclado.h"

namespace plataforma::nativo {

// What the process inspection asks of the windows: the foreground window's
// process and the top-level windows.
class FonteJanelas {
 public:
  virtual ~FonteJanelas() = default;
  virtual std::optional<uint32_t> processo_janela_frente() = 0;
  virtual std::vector<JanelaTopo> janelas_topo() = 0;
};

struct ServicosX11 {
  std::shared_ptr<Janelas> janelas;  // also a FonteJanelas
  std::shared_ptr<Atalhos> atalhos;
  std::shared_ptr<Teclado> teclado;  // null without the XTEST extension
  std::shared_ptr<EstadoTeclas> estado_teclas;
  std::string tela;  // the display's name
  // False once the display went away: every service above then answers nothing.
  std::function<bool()> viva;
};

// The services when the display (none: DISPLAY) opens now; none otherwise.
std::optional<ServicosX11> criar_servicos_x11(const std::optional<std::string>& tela = std::nullopt);

// Asks the window manager to leave a window of this program out of the
// taskbar and the pager (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER),
// and writes those states on the window for a display without one. False
// when the display (none: DISPLAY) does not open or the window is gone.
bool fora_da_barra_de_tarefas(uint64_t janela, const std::optional<std::string>& tela = std::nullopt);

// The X key sym of a Windows virtual-key code (0 when there is none);
// `estendida` picks the right-hand modifiers and the keypad's Enter.
unsigned long keysym_de_vk(uint16_t vk, bool estendida = false);

}  // namespace plataforma::nativo
