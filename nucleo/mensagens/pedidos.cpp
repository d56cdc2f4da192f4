/*
 * Carries requests from other threads to the controller and brings the answers back. pedir queues
 * a command holding the sending end of a fresh reply channel, wakes the UI thread, then blocks its
 * caller until a reply or the deadline. The callbacks wrap pedir and own their notifier and clock,
 * so they stay usable after the code that made them returns.
 */
#include "nucleo/mensagens/pedidos.h"

#include <chrono>
#include <utility>

namespace mensagens {

namespace {
constexpr std::chrono::seconds prazo_pedido{5};
}  // namespace

void notificar(const Notificador& n, EventoControlador evento) {
  (void)n.eventos.enviar(std::move(evento));
  // Waking comes after queueing, so the woken thread can find the event. Both the pointer and the
  // function may be empty.
  if (n.acordar && *n.acordar) (*n.acordar)();
}

RespostaComando pedir(const Notificador& n, plataforma::Relogio& relogio, std::string_view nome, json::Valor params) {
  auto [emissor, receptor] = comum::canal<RespostaComando>();
  notificar(n, evento::Comando{{std::move(emissor), std::string(nome), std::move(params)}});
  // Once the request is queued only its message holds the reply's sender, so
  // a dropped message (the controller is gone) ends the wait at once.
  if (auto r = receptor.receber_por(relogio, prazo_pedido)) return std::move(*r);
  // A timeout and a dropped request give the same text.
  return std::unexpected(std::string(sem_resposta));
}

FuncaoComando callback_comando(Notificador n, std::shared_ptr<plataforma::Relogio> relogio) {
  return [n = std::move(n), relogio = std::move(relogio)](const std::string& nome, json::Valor params) {
    return pedir(n, *relogio, nome, std::move(params));
  };
}

FuncaoEstadoDisplay callback_estado_display(Notificador n, std::shared_ptr<plataforma::Relogio> relogio) {
  return [n = std::move(n), relogio = std::move(relogio)] {
    return pedir(n, *relogio, "get_display", json::Valor::object());
  };
}

FuncaoCapaDisplay callback_capa_display(Notificador n, std::shared_ptr<plataforma::Relogio> relogio) {
  return [n = std::move(n), relogio = std::move(relogio)]() -> std::optional<json::Valor> {
    auto r = pedir(n, *relogio, "get_capa_display", json::Valor::object());
    // The error text is discarded here.
    if (!r) return std::nullopt;
    return std::move(*r);
  };
}

}  // namespace mensagens
