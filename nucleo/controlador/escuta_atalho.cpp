/*
 * Listens for a global hot key on a dedicated thread. `iniciar` starts the thread and blocks on a
 * channel until it reports whether registration worked and under which thread id. From then on
 * presses leave through the notifier, while `parar` uses that id to post the quit message and then
 * joins.
 */
#include "nucleo/controlador/escuta_atalho.h"

#include <exception>
#include <utility>

#include "nucleo/comum/canal.h"
#include "nucleo/controlador/pedidos.h"
#include "nucleo/erros/registro.h"

namespace controlador {

namespace {

// The system ties hot keys to their thread, so every listener uses id 1.
constexpr uint32_t id_atalho = 1;

struct Relato {
  bool registrado = false;
  uint32_t id_thread = 0;
};

// The thread owns `resposta` by value, so an exception before the report destroys the sender and
// closes the channel, which releases `iniciar` from its wait.
void escutar(plataforma::Sistema sistema, Notificador n, uint32_t mods, uint32_t vk, comum::Emissor<Relato> resposta,
             EventoControlador evento) {
  try {
    auto& servico = *sistema.atalhos;
    const uint32_t id = servico.preparar_thread();
    const bool ok = servico.registrar(id_atalho, mods | plataforma::atalho::sem_repeticao, vk);
    (void)resposta.enviar({ok, id});
    resposta = {};
    if (!ok) return;
    for (;;) {
      const auto m = servico.esperar_mensagem();
      if (m.tipo == plataforma::MensagemAtalho::Tipo::sair || m.tipo == plataforma::MensagemAtalho::Tipo::erro) break;
      if (m.tipo == plataforma::MensagemAtalho::Tipo::atalho) notificar(n, evento);
    }
    (void)servico.cancelar(id_atalho);
  } catch (const std::exception& e) {
    // An exception that escaped a thread's function would end the whole process through
    // std::terminate, so it is logged here.
    erros::anotar(sistema, std::string("falha: atalho: ") + e.what());
  } catch (...) {
    erros::anotar(sistema, "falha: atalho");
  }
}

}  // namespace

EscutaAtalho::EscutaAtalho(EscutaAtalho&& o) noexcept
    : servico_(std::move(o.servico_)),
      thread_(std::move(o.thread_)),
      id_thread_(std::exchange(o.id_thread_, 0)),
      estado_(std::exchange(o.estado_, Estado::nenhum)) {}

EscutaAtalho& EscutaAtalho::operator=(EscutaAtalho&& o) noexcept {
  if (this == &o) return *this;
  // The current thread must be joined before the move below: assigning over a joinable std::thread
  // calls std::terminate.
  parar();
  servico_ = std::move(o.servico_);
  thread_ = std::move(o.thread_);
  id_thread_ = std::exchange(o.id_thread_, 0);
  estado_ = std::exchange(o.estado_, Estado::nenhum);
  return *this;
}

EscutaAtalho EscutaAtalho::iniciar(const plataforma::Sistema& sistema, Notificador notificador, uint32_t mods,
                                   uint32_t vk, EventoControlador evento) {
  EscutaAtalho e;
  e.estado_ = Estado::nao_registrado;
  if (!sistema.atalhos) return e;
  e.servico_ = sistema.atalhos;
  auto [tx, rx] = comum::canal<Relato>();
  try {
    e.thread_ = std::thread(escutar, sistema, std::move(notificador), mods, vk, std::move(tx), std::move(evento));
  } catch (const std::exception&) {
    return e;
  }
  // A closed channel (the thread ended without a word) is "not registered".
  const auto r = rx.receber().value_or(Relato{});
  e.id_thread_ = r.id_thread;
  if (r.registrado)
    e.estado_ = Estado::registrado;
  else
    e.parar();
  return e;
}

void EscutaAtalho::parar() {
  if (!thread_.joinable()) return;
  std::thread t = std::move(thread_);
  // Id 0 means no report arrived; the thread has then already left its function or is leaving it,
  // so the join needs no message.
  if (id_thread_ != 0 && servico_) (void)servico_->postar_sair(id_thread_);
  t.join();
  id_thread_ = 0;
}

}  // namespace controlador
