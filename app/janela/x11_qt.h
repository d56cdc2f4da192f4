#pragma once
// Qt's own X11 connection, for the windows that hand their pictures to the X
// server themselves (the widget, the View).
#include <memory>

#include "plataforma/linux/x11_quadro.h"

namespace app::janela {

// The toolkit's xcb connection; null off X11.
xcb_connection_t* conexao_x11_qt();
// The shared-memory hand-over over that connection; null off X11, where the
// server cannot reach this process's memory, and when the user's
// QT_XCB_NO_MITSHM asks Qt for none (a display where it fails): that switch
// turns ours off too.
std::unique_ptr<plataforma::nativo::QuadroX11> quadro_x11_qt();

}  // namespace app::janela
