/*
 * Wraps a View session in the untyped handle the shell holds, and casts that handle back for the
 * setting handlers.
 */
#include "app/modo_view/alternar.h"

#include <utility>

namespace app::modo_view {

main::AbrirModoView abridor(QQmlEngine& motor) {
  return [motor = &motor](std::shared_ptr<main::EstadoApp> estado,
                          const main::ChamadasModoView& ch) -> std::shared_ptr<void> {
    if (!estado) return nullptr;
    ::modo_view::ChamadasView chamadas;
    chamadas.comando_midia = ch.enviar_comando;
    chamadas.alternar_widget = ch.alternar_widget;
    chamadas.ajustes_mudaram = ch.apos_ajuste;
    chamadas.fechar = ch.fechar;
    OpcoesAbertura opcoes;
    opcoes.motor = motor;
    auto aberta = abrir(std::move(estado), std::move(chamadas), opcoes);
    if (!aberta) return nullptr;
    // Dropping the last handle runs this deleter. The session is moved into an optional because
    // encerrar_sessao takes one and resets it, so the emptied heap object can be deleted before
    // the timers stop and the window hides.
    return std::shared_ptr<SessaoModoView>(new SessaoModoView(std::move(*aberta)), [](SessaoModoView* s) {
      std::optional<SessaoModoView> sessao(std::move(*s));
      delete s;
      encerrar_sessao(sessao);
    });
  };
}

SessaoModoView* sessao_de(const std::shared_ptr<void>& instancia) {
  return static_cast<SessaoModoView*>(instancia.get());
}

void ajuste_alterado(const std::shared_ptr<void>& instancia) {
  if (auto* s = sessao_de(instancia)) recarregar_config(*s);
}

}  // namespace app::modo_view
