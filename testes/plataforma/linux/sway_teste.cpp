// Hot keys and the window in front through sway's IPC: the naming and
// parsing on their own, then against a private headless sway with a native
// Wayland client in front and keys pressed through a virtual keyboard.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "plataforma/linux/sway.h"
#include "testes/apoio/compositor_sway.h"
#include "testes/apoio/esperar.h"

namespace {

namespace atalho = plataforma::atalho;
namespace sway = plataforma::nativo::sway;
using plataforma::MensagemAtalho;

TEST(SwayNomes, CombinacaoNasPalavrasDoSway) {
  struct Caso {
    uint32_t mods, vk;
    std::optional<std::string> esperado;
  };
  // sem_repeticao leaves no trace in the text, and letters come out in lower case. The low 16 bits
  // of 0x10044 are 0x44, which is 'D': a code cut to 16 bits would wrongly give Ctrl+d instead of
  // nothing.
  const Caso casos[] = {
      {atalho::mod_ctrl | atalho::mod_alt | atalho::sem_repeticao, 'D', "Ctrl+Mod1+d"},
      {atalho::mod_shift | atalho::mod_win, 0x70, "Shift+Mod4+F1"},
      {0, 0xAF, "XF86AudioRaiseVolume"},
      {atalho::mod_ctrl, 0xBA, "Ctrl+semicolon"},
      {atalho::mod_ctrl, 0x07, std::nullopt},     // no key
      {atalho::mod_ctrl, 0x10044, std::nullopt},  // past 16 bits
      {atalho::mod_ctrl, 0, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(sway::combinacao(c.mods, c.vk), c.esperado) << c.mods << " " << c.vk;
}

TEST(SwayNomes, GrafiasDaMesmaCombinacaoSeIgualam) {
  // Order, letter case and aliases must not matter, since a user's config may spell a combination
  // differently from what combinacao writes: control is Ctrl, Alt is Mod1 and Super is Mod4.
  const std::string base = sway::normalizar("Ctrl+Mod1+d");
  for (const char* outra : {"Mod1+Ctrl+d", "control+alt+D", "Alt+Control+d"}) EXPECT_EQ(sway::normalizar(outra), base);
  EXPECT_EQ(sway::normalizar("Super+Return"), sway::normalizar("Mod4+return"));
  EXPECT_NE(sway::normalizar("Ctrl+Shift+d"), base);
  EXPECT_NE(sway::normalizar("Ctrl+Mod1+e"), base);
}

TEST(SwayNomes, CombinacoesDoConfigDoModoPadrao) {
  // Variables are replaced, options dropped and both the one-line and the block form read: with
  // $mod as Mod4, "--to-code --no-repeat $mod+Shift+q" gives "mod4+shift+q". The commented line,
  // the bindcode and the Left of the resize mode must not appear.
  const auto r = sway::combinacoes_config(R"(
# bindsym Ctrl+F9 comentada
set $mod Mod4
set $modo_r "resize"
bindsym $mod+Return exec foot
bindsym --to-code --no-repeat $mod+Shift+q kill
  bindsym Ctrl+Alt+Delete exit
mode $modo_r {
    bindsym Left resize shrink width 10px
}
bindsym {
    $mod+1 workspace 1
    Ctrl+F2 exec x
}
bindcode 133 exec y
)");
  const std::set<std::string> esperado = {"mod4+return", "mod4+shift+q", "ctrl+mod1+delete", "mod4+1", "ctrl+f2"};
  EXPECT_EQ(r, esperado);
}

TEST(SwayNomes, PidDaJanelaFocada) {
  struct Caso {
    const char* arvore;
    std::optional<uint32_t> esperado;
  };
  // The search goes down through nodes and floating_nodes alike. Focus alone is not enough: the
  // focused node also needs a usable pid, so -1 gives nothing, and neither does a root that is not
  // an object.
  const Caso casos[] = {
      {R"({"focused":false,"nodes":[{"focused":false,"nodes":[{"focused":false,"pid":10},{"focused":true,"pid":42}]}]})",
       42},
      {R"({"focused":false,"nodes":[{"focused":false,"nodes":[],"floating_nodes":[{"focused":true,"pid":7}]}]})", 7},
      // An empty workspace has the focus: no window.
      {R"({"focused":false,"nodes":[{"focused":true,"nodes":[]},{"focused":false,"pid":5}]})", std::nullopt},
      {R"({"focused":false,"nodes":[{"focused":true,"pid":-1}]})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(sway::pid_focado(*json::ler(c.arvore)), c.esperado) << c.arvore;
}

TEST(SwayNomes, QuadroDoProtocolo) {
  const std::string q = sway::quadro(sway::tipo_comando, "nop");
  // The header is 14 bytes: 6 of magic text, 4 of length and 4 of type. The length counts the
  // payload alone, so "nop" gives 3.
  ASSERT_EQ(q.size(), 14u + 3u);
  EXPECT_EQ(q.substr(0, 6), "i3-ipc");
  // tipo starts at 1 so that the expected 0 can only come from the frame. The fields are copied
  // out because offsets 6 and 10 are not sure to be aligned for a uint32_t.
  uint32_t tamanho = 0, tipo = 1;
  std::memcpy(&tamanho, q.data() + 6, 4);
  std::memcpy(&tipo, q.data() + 10, 4);
  EXPECT_EQ(tamanho, 3u);
  EXPECT_EQ(tipo, 0u);
  EXPECT_EQ(q.substr(14), "nop");
}

TEST(SwaySemSocket, SocketQueNaoRespondeNaoDaServico) {
  EXPECT_FALSE(sway::criar_servicos_sway("/nonexistent/sway-ipc.sock"));
}

class SwayReal : public testing::Test {
 protected:
  void SetUp() override {
    if (auto f = apoio::CompositorSway::falta(); !f.empty()) GTEST_SKIP() << f;
    // This binding is the user's own combination that CombinacaoOcupadaNaoRegistra later tries to
    // take.
    if (!compositor.iniciar("bindsym Mod4+Return exec foot\n"))
      GTEST_SKIP() << "o sway não subiu aqui (headless, pixman)";
    auto s = sway::criar_servicos_sway(compositor.socket());
    ASSERT_TRUE(s);
    servicos = std::move(*s);
  }

  // A listener thread as the core runs one: prepares, registers, reports,
  // then hands over each message until it quits.
  struct Ouvinte {
    // Must be joined before the Ouvinte is destroyed, or the program terminates; so every ouvir
    // needs its parar, even when the registration failed.
    std::thread t;
    uint32_t thread = 0;
    bool registrado = false;
    // Shared with the thread, which keeps its own copies of both pointers: the Ouvinte can then be
    // moved out of ouvir while the thread is already writing.
    std::shared_ptr<std::vector<MensagemAtalho>> recebidas = std::make_shared<std::vector<MensagemAtalho>>();
    std::shared_ptr<std::mutex> trava = std::make_shared<std::mutex>();
    size_t contar() {
      std::lock_guard g(*trava);
      return recebidas->size();
    }
  };
  Ouvinte ouvir(uint32_t mods, uint32_t vk) {
    Ouvinte o;
    std::promise<std::pair<uint32_t, bool>> relato;
    auto futuro = relato.get_future();
    o.t = std::thread(
        [a = servicos.atalhos, mods, vk, rec = o.recebidas, trava = o.trava, relato = std::move(relato)]() mutable {
          // The id obtained here, on the listening thread itself, is the one parar later posts the
          // quit message to.
          const uint32_t eu = a->preparar_thread();
          const bool ok = a->registrar(1, mods, vk);
          relato.set_value({eu, ok});
          // Nothing was registered, so there is nothing to wait for or cancel, and the thread ends
          // by itself.
          if (!ok) return;
          for (;;) {
            const auto m = a->esperar_mensagem();
            if (m.tipo != MensagemAtalho::Tipo::atalho) break;
            // Taken only once a message is in hand: held during the wait, it would block contar.
            std::lock_guard g(*trava);
            rec->push_back(m);
          }
          // Done by the thread that registered, before it ends, so the combination is free once
          // parar has joined it.
          a->cancelar(1);
        });
    // Blocks until the thread has reported, so keys pressed after ouvir returns find the
    // registration already settled.
    std::tie(o.thread, o.registrado) = futuro.get();
    return o;
  }
  void parar(Ouvinte& o) {
    // A listener that failed to register has already left its loop, so only a registered one is
    // told to quit.
    if (o.registrado) {
      EXPECT_TRUE(servicos.atalhos->postar_sair(o.thread));
    }
    o.t.join();
  }

  // Declared before servicos and so destroyed after it: the services go away while their sway is
  // still there.
  apoio::CompositorSway compositor;
  sway::ServicosSway servicos;
};

TEST_F(SwayReal, AtalhoDisparaComClienteWaylandNaFrente) {
  if (!apoio::CompositorSway::tem_foot() || !apoio::CompositorSway::tem_wtype())
    GTEST_SKIP() << "sem foot ou wtype (pacotes foot, wtype)";
  const pid_t foot = compositor.cliente({"/usr/bin/foot", "sleep", "60"});
  ASSERT_GT(foot, 0);
  // A window takes a while to appear after its process starts, so this polls until the one in
  // front has foot's pid.
  ASSERT_TRUE(apoio::ate([&] { return servicos.frente->processo_janela_frente() == static_cast<uint32_t>(foot); }))
      << "a janela do foot não chegou à frente";

  auto o = ouvir(atalho::mod_ctrl | atalho::mod_alt | atalho::sem_repeticao, 'D');
  ASSERT_TRUE(o.registrado);
  // -M holds a modifier down and -m lets it go; each is released so that none stays pressed for
  // the next call.
  ASSERT_TRUE(compositor.teclas({"-M", "ctrl", "-M", "alt", "d", "-m", "alt", "-m", "ctrl"}));
  ASSERT_TRUE(apoio::ate([&] { return o.contar() == 1; }));
  EXPECT_EQ(o.recebidas->front().id, 1u);
  // Another combination's keys are not ours.
  ASSERT_TRUE(compositor.teclas({"-M", "ctrl", "-M", "alt", "e", "-m", "alt", "-m", "ctrl"}));
  ASSERT_TRUE(compositor.teclas({"-M", "ctrl", "-M", "alt", "d", "-m", "alt", "-m", "ctrl"}));
  ASSERT_TRUE(apoio::ate([&] { return o.contar() == 2; }));
  parar(o);

  // Once the listener let it go, the keys reach nobody and the combination
  // is free again.
  auto outro = ouvir(atalho::mod_ctrl | atalho::mod_alt, 'D');
  EXPECT_TRUE(outro.registrado);
  parar(outro);
}

TEST_F(SwayReal, CombinacaoOcupadaNaoRegistra) {
  struct Caso {
    const char* nome;
    uint32_t mods, vk;
  };
  // Kept listening through all the cases, since its combination is the one the first case must
  // find taken.
  auto primeiro = ouvir(atalho::mod_ctrl | atalho::mod_alt | atalho::sem_repeticao, 'D');
  ASSERT_TRUE(primeiro.registrado);
  // The first case lacks sem_repeticao, yet it is the same combination, as that flag is no part of
  // the text. The last has no key name to bind.
  const Caso casos[] = {
      {"de outro ouvinte", atalho::mod_ctrl | atalho::mod_alt, 'D'},
      {"do config do usuário (Mod4+Return)", atalho::mod_win, 0x0D},
      {"tecla sem nome", atalho::mod_ctrl, 0x07},
  };
  for (const auto& c : casos) {
    auto o = ouvir(c.mods, c.vk);
    EXPECT_FALSE(o.registrado) << c.nome;
    parar(o);
  }
  parar(primeiro);
}

TEST_F(SwayReal, SwayQueSaiNaoTrava) {
  auto o = ouvir(atalho::mod_ctrl | atalho::mod_alt, 'D');
  ASSERT_TRUE(o.registrado);
  compositor.encerrar();
  // With sway gone the answer is empty, and the call must return instead of waiting for a reply.
  EXPECT_FALSE(servicos.frente->processo_janela_frente());
  // The quit message must still reach a listener blocked in esperar_mensagem, or the join here
  // would never return.
  parar(o);
  // A new registration fails instead of waiting.
  auto depois = ouvir(atalho::mod_ctrl | atalho::mod_alt, 'E');
  EXPECT_FALSE(depois.registrado);
  parar(depois);
}

}  // namespace
