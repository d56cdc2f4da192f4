#pragma once
// The shell's side of the View: the single session cell, the toggle that the
// setting action "abrir_view" reaches, and the four callbacks a session is
// opened with.
#include <QQmlEngine>
#include <functional>
#include <memory>
#include <optional>

#include "app/modo_view/sessao.h"
#include "app/vinculo/contexto_ui.h"

namespace app::modo_view {

// The shell's one View cell; a session left in it ends when it is dropped.
struct CelulaSessaoView {
  std::optional<SessaoModoView> sessao;
  ~CelulaSessaoView() { encerrar_sessao(sessao); }
};

// The four callbacks over the shell's context: (1) the taskbar-button event,
// (2) the widget toggle, (3) settings changed, (4) close; (2) to (4) run on
// the next turn of the event loop.
::modo_view::ChamadasView chamadas_do_shell(const main::ContextoUi& contexto,
                                            std::weak_ptr<CelulaSessaoView> celula);

// Toggles the View: ends the open session, or opens one; sets the
// controller's changed flag either way.
void alternar_modo_view(const main::ContextoUi& contexto, const std::shared_ptr<CelulaSessaoView>& celula,
                        QQmlEngine& motor);

// The setting handlers' notice that a setting changed or was reset.
void ajuste_alterado(CelulaSessaoView& celula);

}  // namespace app::modo_view
