#pragma once
// The View's side of the shell's toggle (app::main::abrir_modo_view): the
// opener it is given, and what the setting handlers reach of an open View.
#include <QQmlEngine>
#include <memory>

#include "app/main/temporizadores.h"
#include "app/modo_view/sessao.h"

namespace app::modo_view {

// Opens a session with the shell's four callbacks: (1) the taskbar-button
// word, (2) the widget toggle, (3) settings changed, (4) close. The instance
// holds the session and ends it when dropped; none when the window cannot
// be made or shown.
main::AbrirModoView abridor(QQmlEngine& motor);

// The session of an instance made by `abridor`; null for none.
SessaoModoView* sessao_de(const std::shared_ptr<void>& instancia);

// The setting handlers' notice that a setting changed or was reset: the
// open session (if any) follows it.
void ajuste_alterado(const std::shared_ptr<void>& instancia);

}  // namespace app::modo_view
