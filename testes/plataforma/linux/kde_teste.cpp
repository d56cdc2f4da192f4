// Hot keys through kglobalaccel and the window in front through a KWin
// script: the key codes on their own, then against a private KWin on a
// private session bus with a native Wayland client in front.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "plataforma/linux/kde.h"
#include "testes/apoio/barramento_sessao.h"
#include "testes/apoio/compositor_kwin.h"
#include "testes/apoio/esperar.h"

namespace {

namespace atalho = plataforma::atalho;
namespace kde = plataforma::nativo::kde;
using plataforma::MensagemAtalho;

// Each expected value is a Qt key code with modifier bits on top: Shift 0x02000000, Ctrl
// 0x04000000, Alt 0x08000000, Meta 0x10000000, keypad 0x20000000. Ctrl+Alt+D is thus 0x0C000000 |
// 0x44 = 0x0C000044; sem_repeticao leaves no bit in it.
TEST(KdeTeclas, CodigoDoQtComModificadores) {
  struct Caso {
    uint32_t mods, vk;
    std::optional<int32_t> esperado;
  };
  // The last three rows must give nullopt, not a code made of the modifiers alone. 0x10044 ends in
  // the 0x44 of D, so a conversion that looked just at the low bits would wrongly accept it.
  const Caso casos[] = {
      {atalho::mod_ctrl | atalho::mod_alt | atalho::sem_repeticao, 'D', 0x0C000044},
      {atalho::mod_shift | atalho::mod_win, 0x70, 0x13000030},  // Shift+Meta+F1
      {0, 0x87, 0x01000047},                                    // F24
      {0, 0xB3, 0x01000086},                                    // play/pause
      {0, 0xAF, 0x01000072},                                    // volume up
      {atalho::mod_ctrl, 0x61, 0x24000031},                     // keypad 1
      {atalho::mod_ctrl, 0xBA, 0x0400003B},                     // ;
      {atalho::mod_alt, 0x28, 0x09000015},                      // Down
      {atalho::mod_ctrl, 0x07, std::nullopt},
      {atalho::mod_ctrl, 0, std::nullopt},
      {atalho::mod_ctrl, 0x10044, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(kde::tecla_qt(c.mods, c.vk), c.esperado) << c.mods << " " << c.vk;
}

TEST(KdeScript, NomeDoServicoNaoViraCodigo) {
  // The name ends up inside a quoted string of the script. Quotes, parentheses, semicolons and
  // spaces are dropped, so the letters of quit stay within the first argument of callDBus instead
  // of becoming a call.
  const std::string s = kde::script_frente(":1.42\"); quit(); (\"");
  EXPECT_NE(s.find("callDBus(\":1.42quit\""), std::string::npos) << s;
}

TEST(KdeSemBarramento, BarramentoSemKglobalaccelNaoDaServico) {
  if (auto f = apoio::BarramentoSessao::falta(); !f.empty()) GTEST_SKIP() << f;
  apoio::BarramentoSessao bus;
  ASSERT_TRUE(bus.iniciar());
  EXPECT_FALSE(kde::criar_servicos_kde(bus.endereco(), "/tmp"));
  EXPECT_FALSE(kde::criar_servicos_kde("unix:path=/nonexistent/bus", "/tmp"));
}

class KdeReal : public testing::Test {
 protected:
  // The order matters: KWin needs the address of a running bus, and the services need both the bus
  // and KWin's runtime folder. A skip or a fatal failure here keeps the test body from running.
  void SetUp() override {
    if (auto f = apoio::BarramentoSessao::falta(); !f.empty()) GTEST_SKIP() << f;
    if (auto f = apoio::CompositorKwin::falta(); !f.empty()) GTEST_SKIP() << f;
    ASSERT_TRUE(bus.iniciar());
    if (!kwin.iniciar(bus.endereco())) GTEST_SKIP() << "o KWin não subiu aqui (--virtual --xwayland)";
    auto s = kde::criar_servicos_kde(bus.endereco(), kwin.runtime());
    ASSERT_TRUE(s);
    servicos = std::move(*s);
  }

  // A listener thread as the core runs one: prepares, registers, reports,
  // then hands over each message until it quits.
  struct Ouvinte {
    std::thread t;
    uint32_t thread = 0;
    bool registrado = false;
    // The messages and their lock are held by shared_ptr because the thread keeps its own copies,
    // whatever happens to the Ouvinte that ouvir returns by value.
    std::shared_ptr<std::vector<MensagemAtalho>> recebidas = std::make_shared<std::vector<MensagemAtalho>>();
    std::shared_ptr<std::mutex> trava = std::make_shared<std::mutex>();
    size_t contar() {
      std::lock_guard g(*trava);
      return recebidas->size();
    }
  };
  Ouvinte ouvir(uint32_t id, uint32_t mods, uint32_t vk) {
    Ouvinte o;
    // Carries the thread's id and the result of registrar back to the caller, so ouvir returns
    // only once the registration has been decided.
    std::promise<std::pair<uint32_t, bool>> relato;
    auto futuro = relato.get_future();
    o.t = std::thread(
        [a = servicos.atalhos, id, mods, vk, rec = o.recebidas, trava = o.trava, relato = std::move(relato)]() mutable {
          // Preparing, registering, waiting and cancelling all happen on this one thread; the id
          // it reports is the one parar posts the quit message to.
          const uint32_t eu = a->preparar_thread();
          const bool ok = a->registrar(id, mods, vk);
          relato.set_value({eu, ok});
          // A refused registration ends the thread at once, with nothing to cancel and no message
          // loop to wake.
          if (!ok) return;
          for (;;) {
            const auto m = a->esperar_mensagem();
            if (m.tipo != MensagemAtalho::Tipo::atalho) break;
            std::lock_guard g(*trava);
            rec->push_back(m);
          }
          a->cancelar(id);
        });
    std::tie(o.thread, o.registrado) = futuro.get();
    return o;
  }
  // Must run before the Ouvinte is destroyed, since destroying a joinable std::thread ends the
  // program. The quit message goes only to a thread that registered; a refused one has left
  // already and just needs the join.
  void parar(Ouvinte& o) {
    if (o.registrado) {
      EXPECT_TRUE(servicos.atalhos->postar_sair(o.thread));
    }
    o.t.join();
  }
  // What a press of our action does inside kglobalaccel.
  void disparar(const std::string& acao) {
    kwin.dbus("--dest=org.kde.kglobalaccel /component/pravex org.kde.kglobalaccel.Component.invokeShortcut string:" +
              acao);
  }
  // The combination given to component "outro", as another program would.
  bool ocupar(const std::string& combinacao_qt) {
    const std::string id = "array:string:outro,acao,Outro,Ação";
    kwin.dbus("--dest=org.kde.kglobalaccel /kglobalaccel org.kde.KGlobalAccel.doRegister " + id);
    return kwin.dbus("--dest=org.kde.kglobalaccel /kglobalaccel org.kde.KGlobalAccel.setShortcut " + id +
                     " array:int32:" + combinacao_qt + " uint32:6")
               .find(combinacao_qt) != std::string::npos;
  }

  // Members are destroyed in reverse order, so the services go before KWin, and KWin before the
  // bus that both use.
  apoio::BarramentoSessao bus;
  apoio::CompositorKwin kwin;
  kde::ServicosKde servicos;
};

TEST_F(KdeReal, AtalhoDisparaPeloKglobalaccel) {
  auto o = ouvir(7, atalho::mod_ctrl | atalho::mod_alt | atalho::sem_repeticao, 'D');
  ASSERT_TRUE(o.registrado);
  // The action name joins the listener's thread id and the hot key id, here 7, so both must match
  // what ouvir registered.
  disparar("atalho-" + std::to_string(o.thread) + "-7");
  ASSERT_TRUE(apoio::ate([&] { return o.contar() == 1; }));
  EXPECT_EQ(o.recebidas->front().id, 7u);
  disparar("atalho-" + std::to_string(o.thread) + "-7");
  ASSERT_TRUE(apoio::ate([&] { return o.contar() == 2; }));
  parar(o);

  // Let go, the combination is free for another program.
  EXPECT_TRUE(ocupar(std::to_string(0x0C000044)));
}

TEST_F(KdeReal, JanelaDoFootNaFrentePeloScript) {
  ASSERT_TRUE(servicos.frente) << "o KWin não rodou o script";
  const pid_t foot = kwin.cliente({"/usr/bin/foot", "sleep", "60"});
  ASSERT_GT(foot, 0);
  int sinal = 0;
  const bool na_frente = apoio::ate([&] {
    // Once the client's ending signal is known it is kept and not asked for again. Either a signal
    // or the expected window in front ends the wait, and a crashed client skips the test instead
    // of failing it.
    sinal = sinal ? sinal : kwin.sinal_do_fim(foot);
    return sinal || servicos.frente->processo_janela_frente() == static_cast<uint32_t>(foot);
  });
  if (sinal) GTEST_SKIP() << "o foot caiu com o sinal " << sinal << " na saída virtual do KWin";
  EXPECT_TRUE(na_frente) << "a janela do foot não chegou à frente";
}

TEST_F(KdeReal, CombinacaoOcupadaNaoRegistra) {
  ASSERT_TRUE(ocupar(std::to_string(0x0C00004A)));  // Ctrl+Alt+J
  // Stays registered through the whole loop, since the first row depends on Ctrl+Alt+D being taken
  // by another listener of the same program.
  auto primeiro = ouvir(1, atalho::mod_ctrl | atalho::mod_alt, 'D');
  ASSERT_TRUE(primeiro.registrado);
  struct Caso {
    const char* nome;
    uint32_t mods, vk;
  };
  const Caso casos[] = {
      {"de outro ouvinte", atalho::mod_ctrl | atalho::mod_alt, 'D'},
      {"de outro componente", atalho::mod_ctrl | atalho::mod_alt, 'J'},
      {"do próprio KWin (Alt+F4)", atalho::mod_alt, 0x73},
      {"tecla sem código", atalho::mod_ctrl, 0x07},
  };
  for (const auto& c : casos) {
    auto o = ouvir(2, c.mods, c.vk);
    EXPECT_FALSE(o.registrado) << c.nome;
    parar(o);
  }
  parar(primeiro);
}

}  // namespace
