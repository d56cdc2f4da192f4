/*
 * Borrows the xcb connection that Qt already holds and builds the shared-memory hand-over on it,
 * passing null along when there is none.
 */
#include "app/janela/x11_qt.h"

#include <QGuiApplication>

namespace app::janela {

// Also null before the QGuiApplication exists; the connection stays Qt's, so callers must not
// close it.
xcb_connection_t* conexao_x11_qt() {
  auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x ? x->connection() : nullptr;
}

std::unique_ptr<plataforma::nativo::QuadroX11> quadro_x11_qt() {
  // Only the variable's presence counts, so a value of 0 turns the hand-over off too.
  if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return nullptr;
  xcb_connection_t* c = conexao_x11_qt();
  return c ? plataforma::nativo::QuadroX11::criar(c) : nullptr;
}

}  // namespace app::janela
