/*
 * Plays both ends of a request: a second thread asks and blocks, while the test thread takes the
 * command off the controller's channel and answers it, drops it or lets it expire. Waiting runs on
 * a virtual clock behind a spy that counts the waits begun. A test therefore starts the asker,
 * takes its request, then answers or advances the clock, and reads the future last. The final test
 * goes through the device callbacks instead of calling the request function itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/pedidos.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using namespace std::chrono_literals;
using controlador::RespostaComando;
using json::Valor;

// The UI side of a request: the next command on the controller's channel.
controlador::PedidoComando proximo_pedido(controlador::Controlador& c) {
  // Events of other kinds met on the way are taken off the channel and lost. An empty result means
  // there is nothing more to come, so it throws instead of looping for ever.
  for (;;) {
    auto e = c.eventos.receber();
    if (!e) throw std::runtime_error("canal fechado");
    if (auto* cmd = std::get_if<controlador::evento::Comando>(&*e)) return std::move(cmd->pedido);
  }
}

// The virtual clock, counting the waits begun on it, so that a test moves
// time only once the requester is really waiting.
class RelogioEspiao final : public plataforma::Relogio {
 public:
  explicit RelogioEspiao(plataforma::simulada::RelogioVirtual& base) : base_(base) {}
  plataforma::Instante monotonico() override { return base_.monotonico(); }
  int64_t ticks_desde_1601() override { return base_.ticks_desde_1601(); }
  plataforma::HoraLocal hora_local() override { return base_.hora_local(); }
  void dormir(std::chrono::nanoseconds d) override { base_.dormir(d); }
  // Sleeps in real time but expires in virtual time: the deadline is the virtual now plus prazo.
  // pronto is tested before the deadline, so a reply that is in when time runs out still counts as
  // an answer.
  bool esperar(std::unique_lock<std::mutex>& trava, std::condition_variable& sinal, std::chrono::nanoseconds prazo,
               const std::function<bool()>& pronto) override {
    // The deadline is fixed before the wait is counted as begun.
    const int64_t alvo = base_.nanos() + prazo.count();
    ++esperas;
    while (!pronto()) {
      if (base_.nanos() >= alvo) return false;
      // The 2 ms real timeout makes the loop look at the virtual clock again even when nobody
      // signals sinal.
      sinal.wait_for(trava, 2ms);
    }
    return true;
  }
  // Atomic because the asking thread raises it while the test thread polls it.
  std::atomic<int> esperas{0};

 private:
  plataforma::simulada::RelogioVirtual& base_;
};

class Pedidos : public testing::Test {
 protected:
  Pedidos()
      : c(std::move(
            controlador::montar(m.sistema(), config::Configuracao::object(), [this] { ++acordadas; }).controlador)),
        relogio(std::make_shared<RelogioEspiao>(m.maquina().relogio())) {}
  // The name and parameters are moved into the task, so they outlive this call. A future from
  // std::async blocks in its destructor until the task ends, so a request must be answered,
  // dropped or expired before its future goes away.
  std::future<RespostaComando> pedir_em_outra_thread(std::string nome, Valor params = Valor::object()) {
    return std::async(std::launch::async, [this, nome = std::move(nome), params = std::move(params)]() mutable {
      return controlador::pedir(c.notificador, *relogio, nome, std::move(params));
    });
  }
  // Moves virtual time once `n` waits have begun.
  void avancar_com_esperas(int n, std::chrono::nanoseconds d) {
    // The limit is on the real clock, so a wait that never begins fails the assertion below
    // instead of hanging the test. On that failure the helper returns without moving time.
    const auto limite = std::chrono::steady_clock::now() + 5s;
    while (relogio->esperas < n && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
    ASSERT_GE(relogio->esperas, n);
    m.maquina().relogio().avancar(d);
  }
  // Declaration order matters: c is built from m's system and its wake callback raises acordadas,
  // and relogio keeps a reference to m's clock. Members are destroyed in reverse, so m goes last.
  apoio::MaquinaTemporaria m;
  std::atomic<int> acordadas{0};
  controlador::Controlador c;
  std::shared_ptr<RelogioEspiao> relogio;
};

// A value and an error both have to reach the asker unchanged.
TEST_F(Pedidos, RespostaChegaComoFoiDada) {
  const RespostaComando respostas[] = {Valor{{"ok", true}}, std::unexpected(std::string("Canal inválido."))};
  for (const auto& resposta : respostas) {
    auto f = pedir_em_outra_thread("canal_volume", Valor{{"canal", 1}});
    auto p = proximo_pedido(c);
    EXPECT_EQ(p.nome, "canal_volume");
    EXPECT_EQ(p.params, (Valor{{"canal", 1}}));
    EXPECT_TRUE(p.resposta.enviar(resposta));
    ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(f.get(), resposta);
  }
  // Two requests were sent, and each woke the UI thread once.
  EXPECT_EQ(acordadas, 2);
}

TEST_F(Pedidos, PrazoDeCincoSegundosNoRelogioInjetado) {
  auto f = pedir_em_outra_thread("get_state");
  auto p = proximo_pedido(c);
  // One millisecond short of the limit: 4999 ms have passed, and the 1 ms added further down makes
  // exactly 5000.
  avancar_com_esperas(1, 4999ms);
  // 50 ms of real time covers many 2 ms slices, so a wait that expired too early would show here.
  EXPECT_EQ(f.wait_for(50ms), std::future_status::timeout);
  m.maquina().relogio().avancar(1ms);
  ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(f.get(), RespostaComando(std::unexpected(std::string("O PRAVEX não respondeu a tempo."))));
  // The late reply is dropped quietly.
  EXPECT_FALSE(p.resposta.enviar(Valor::object()));
}

TEST_F(Pedidos, SemControladorFalhaSemEsperar) {
  // The handler drops a request without answering it.
  auto f = pedir_em_outra_thread("x");
  { auto descartado = proximo_pedido(c); }
  // The virtual clock is not advanced in this test, so the answer has to come from the dropped
  // request and not from the deadline.
  ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(f.get().error(), controlador::sem_resposta);

  // The controller's receiver is gone: the event is dropped, the UI thread
  // is still woken.
  c.eventos.fechar();
  // Request "x" has already raised the counter, so the wakes are counted from here: one for
  // request "y" and one for Mostrar.
  const int antes = acordadas;
  auto g = pedir_em_outra_thread("y");
  ASSERT_EQ(g.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(g.get().error(), controlador::sem_resposta);
  controlador::notificar(c.notificador, controlador::evento::Mostrar{});
  EXPECT_EQ(acordadas, antes + 2);
}

TEST_F(Pedidos, CallbacksDosDispositivos) {
  auto comando = controlador::callback_comando(c.notificador, relogio);
  auto estado = controlador::callback_estado_display(c.notificador, relogio);
  auto capa = controlador::callback_capa_display(c.notificador, relogio);

  auto f1 = std::async(std::launch::async, [&] { return comando("__mobile_confiaveis", Valor{{"lista", 1}}); });
  auto p1 = proximo_pedido(c);
  EXPECT_EQ(p1.nome, "__mobile_confiaveis");
  EXPECT_EQ(p1.params, (Valor{{"lista", 1}}));
  p1.resposta.enviar(std::unexpected(std::string("Erro.")));
  EXPECT_EQ(f1.get().error(), "Erro.");

  // The state callback takes no arguments and sends the fixed command "get_display" with an empty
  // object.
  auto f2 = std::async(std::launch::async, [&] { return estado(); });
  auto p2 = proximo_pedido(c);
  EXPECT_EQ(p2.nome, "get_display");
  EXPECT_EQ(p2.params, Valor::object());
  p2.resposta.enviar(Valor{{"v", 1}});
  EXPECT_EQ(f2.get().value(), (Valor{{"v", 1}}));

  // The cover callback gives a value or nothing, never an error text.
  auto f3 = std::async(std::launch::async, [&] { return capa(); });
  auto p3 = proximo_pedido(c);
  EXPECT_EQ(p3.nome, "get_capa_display");
  p3.resposta.enviar(Valor{{"capa_id", 0}});
  EXPECT_EQ(f3.get(), (Valor{{"capa_id", 0}}));

  // An error reply becomes an empty optional, and the expired request further down gives the same
  // result.
  auto f4 = std::async(std::launch::async, [&] { return capa(); });
  auto p4 = proximo_pedido(c);
  p4.resposta.enviar(std::unexpected(std::string("Sem capa.")));
  EXPECT_EQ(f4.get(), std::nullopt);

  auto f5 = std::async(std::launch::async, [&] { return capa(); });
  auto p5 = proximo_pedido(c);
  // esperas is not reset between requests and all three callbacks share this clock, so waiting for
  // 1 would be met by an earlier request and time could move too soon.
  avancar_com_esperas(5, 5s);  // the fifth request
  EXPECT_EQ(f5.get(), std::nullopt);
}

}  // namespace
