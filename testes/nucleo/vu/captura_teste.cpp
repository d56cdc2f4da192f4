// The capture state with its real capture thread, on the virtual clock: the
// thread sleeps in virtual time, so the test moves time and waits (a bounded
// real wait) only for the thread to catch up.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "nucleo/comum/ids.h"
#include "nucleo/vu/captura.h"
#include "plataforma/simulada/maquina.h"

namespace {

using namespace std::chrono_literals;
using plataforma::simulada::SinalSimulado;

bool esperar_ate(const std::function<bool()>& pronto) {
  for (int i = 0; i < 10'000; ++i) {
    if (pronto()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return pronto();
}

class CapturaServico : public ::testing::Test {
 public:
  void SetUp() override {
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-vu-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<plataforma::simulada::Maquina>(raiz_);
    ASSERT_TRUE(maquina_->carregar(plataforma::simulada::Maquina::descricao_padrao()));
    maquina_->relogio().definir_dormir_avanca(false);
    maquina_->captura().definir_processos({{10, 1, "a.exe", {SinalSimulado::Tipo::seno, 100, 0.5}},
                                           {20, 1, "b.exe", {SinalSimulado::Tipo::seno, 3000, 0.5}}});
  }
  void TearDown() override {
    // Virtual time keeps moving until every thread has seen its 2 s without
    // requests: a thread can be asleep on a deadline still ahead of it.
    for (auto& e : estados_)
      EXPECT_TRUE(esperar_ate([&] {
        maquina_->relogio().avancar(10ms);
        return !rodando(*e);
      }));
    estados_.clear();
    maquina_.reset();
    std::filesystem::remove_all(raiz_);
  }

  std::shared_ptr<vu::EstadoCaptura> novo(vu::LancadorThread lancar = {}) {
    estados_.push_back(vu::nova_captura(maquina_->sistema(), std::move(lancar)));
    return estados_.back();
  }
  static bool rodando(vu::EstadoCaptura& e) {
    std::lock_guard g(e.trava);
    return e.rodando;
  }
  static std::size_t guardadas(vu::EstadoCaptura& e) {
    std::lock_guard g(e.trava);
    return e.barras.size();
  }
  // Requests every 10 ms of virtual time until one returns bars.
  std::optional<std::pair<std::vector<float>, float>> pedir_ate_barras(const std::shared_ptr<vu::EstadoCaptura>& e,
                                                                       uint32_t n, std::optional<std::string> app) {
    for (int i = 0; i < 2000; ++i) {
      maquina_->relogio().avancar(10ms);
      if (auto r = vu::pedir_espectro(e, n, app)) return r;
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  }
  void avancar(std::chrono::milliseconds d) {
    for (auto t = 0ms; t < d; t += 10ms) {
      maquina_->relogio().avancar(10ms);
      std::this_thread::sleep_for(200us);
    }
  }

  std::filesystem::path raiz_;
  std::unique_ptr<plataforma::simulada::Maquina> maquina_;
  std::vector<std::shared_ptr<vu::EstadoCaptura>> estados_;
};

TEST_F(CapturaServico, PrimeiroPedidoIniciaUmaThreadQueTerminaSemPedidos) {
  std::atomic<int> threads = 0;
  auto e = novo([&](std::function<void()> corpo) {
    ++threads;
    std::thread(std::move(corpo)).detach();
  });
  EXPECT_FALSE(vu::pedir_espectro(e, 3, std::nullopt));
  EXPECT_TRUE(rodando(*e));
  maquina_->relogio().avancar(10ms);
  EXPECT_FALSE(vu::pedir_espectro(e, 3, std::nullopt));
  EXPECT_EQ(threads, 1);

  // n = 3 reads as 8 bars.
  auto r = pedir_ate_barras(e, 3, std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first.size(), 8u);
  EXPECT_EQ(threads, 1);
  EXPECT_EQ(maquina_->captura().ativacoes(), std::vector<std::string>{"saida:alto-falantes"});

  // Nobody asks any more: the thread ends and lets the device go; its last
  // bars stay until the next start empties them.
  avancar(2100ms);
  ASSERT_TRUE(esperar_ate([&] {
    maquina_->relogio().avancar(10ms);
    return !rodando(*e);
  }));
  EXPECT_EQ(maquina_->captura().clientes_abertos(), 0);
  EXPECT_EQ(guardadas(*e), 8u);
  EXPECT_FALSE(vu::pedir_espectro(e, 60, std::nullopt));
  EXPECT_EQ(threads, 2);
  EXPECT_TRUE(rodando(*e));
  r = pedir_ate_barras(e, 60, std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first.size(), 60u);
  avancar(2100ms);
}

TEST_F(CapturaServico, ThreadRecusadaTentaDeNovoNoProximoPedido) {
  int tentativas = 0;
  auto e = novo([&](std::function<void()> corpo) {
    if (++tentativas == 1) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    std::thread(std::move(corpo)).detach();
  });
  EXPECT_FALSE(vu::pedir_espectro(e, 60, std::nullopt));
  EXPECT_FALSE(rodando(*e));
  EXPECT_FALSE(vu::pedir_espectro(e, 60, std::nullopt));
  EXPECT_TRUE(rodando(*e));
  EXPECT_EQ(tentativas, 2);
  EXPECT_TRUE(pedir_ate_barras(e, 60, std::nullopt));
  avancar(2100ms);
}

TEST_F(CapturaServico, TrocaDeAlvoPassaParaONovoPlayer) {
  auto e = novo();
  ASSERT_TRUE(pedir_ate_barras(e, 60, "a.exe"));
  EXPECT_EQ(maquina_->captura().ativacoes(), std::vector<std::string>{"processo:10"});
  // The old thread keeps answering with the first player's bars until its
  // 2-second check sees the change; the request after its end returns
  // nothing and starts over on the new player.
  int respostas = 0;
  for (int i = 0; i < 400; ++i) {
    maquina_->relogio().avancar(10ms);
    auto r = vu::pedir_espectro(e, 60, "b.exe");
    if (!r) break;
    ++respostas;
    EXPECT_LT(std::max_element(r->first.begin(), r->first.end()) - r->first.begin(), 20);
    std::this_thread::sleep_for(200us);
  }
  EXPECT_GT(respostas, 0);
  EXPECT_LT(respostas, 400);
  EXPECT_TRUE(rodando(*e));
  auto r = pedir_ate_barras(e, 60, "b.exe");
  ASSERT_TRUE(r);
  EXPECT_GT(std::max_element(r->first.begin(), r->first.end()) - r->first.begin(), 35);
  EXPECT_EQ(maquina_->captura().ativacoes(), (std::vector<std::string>{"processo:10", "processo:20"}));
  avancar(2100ms);
}

TEST_F(CapturaServico, LeitoresNaoDividemEstado) {
  auto widget = novo();
  auto view = novo();
  auto rw = pedir_ate_barras(widget, 60, "a.exe");
  auto rv = pedir_ate_barras(view, 60, "b.exe");
  ASSERT_TRUE(rw);
  ASSERT_TRUE(rv);
  // 100 Hz and 3 kHz: the loudest bar sits low for one, high for the other.
  auto pos_maior = [](const std::vector<float>& b) { return std::max_element(b.begin(), b.end()) - b.begin(); };
  EXPECT_LT(pos_maior(rw->first), 20);
  EXPECT_GT(pos_maior(rv->first), 35);
  EXPECT_EQ(maquina_->captura().clientes_rodando(), 2);
  avancar(2100ms);
}

}  // namespace
