// Windows, focus, hot keys and synthetic keys against a private Xvfb. The
// test's own connection plays the window manager (it sets the root window's
// EWMH properties) and owns the test windows.
#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that gtest's names would meet.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/audio/motor.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/macros/execucao.h"
#include "nucleo/mostrador/mostrador.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/procurados.h"
#include "plataforma/linux/x11.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/tela_x11.h"

namespace {

using namespace std::chrono_literals;
namespace atalho = plataforma::atalho;

class X11 : public testing::Test {
 protected:
  void SetUp() override {
    if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
    ASSERT_TRUE(tela.iniciar());
    d = XOpenDisplay(tela.nome().c_str());
    ASSERT_TRUE(d);
    raiz = DefaultRootWindow(d);
    auto x = plataforma::nativo::criar_servicos_x11(tela.nome());
    ASSERT_TRUE(x);
    servicos = std::move(*x);
    ASSERT_TRUE(servicos.teclado) << "Xvfb sem XTEST";
  }
  void TearDown() override {
    if (d) XCloseDisplay(d);
    if (filho > 0) {
      ::kill(filho, SIGKILL);
      int st = 0;
      ::waitpid(filho, &st, 0);
    }
  }

  Atom atomo(const char* n) { return XInternAtom(d, n, False); }

  Window janela(const std::string& titulo, pid_t pid) {
    const Window w = XCreateSimpleWindow(d, raiz, 0, 0, 200, 100, 0, 0, 0);
    XChangeProperty(d, w, atomo("_NET_WM_NAME"), atomo("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(titulo.data()), static_cast<int>(titulo.size()));
    const long p = pid;
    XChangeProperty(d, w, atomo("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&p), 1);
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(d, w);
    XSync(d, False);
    return w;
  }

  void propriedade_raiz(const char* nome, Atom tipo, std::vector<long> v) {
    XChangeProperty(d, raiz, atomo(nome), tipo, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(v.data()),
                    static_cast<int>(v.size()));
    XSync(d, False);
  }

  // A process of another executable, for the second window.
  pid_t dormir() {
    char a0[] = "/bin/sleep", a1[] = "30";
    char* args[] = {a0, a1, nullptr};
    char* env[] = {nullptr};
    if (::posix_spawn(&filho, a0, nullptr, nullptr, args, env) != 0) filho = 0;
    return filho;
  }

  // Presses and releases in order: the modifiers, then the key.
  void apertar(std::vector<uint16_t> teclas) {
    std::vector<plataforma::EventoTecla> ev;
    for (auto vk : teclas) ev.push_back({vk, false, false});
    for (auto it = teclas.rbegin(); it != teclas.rend(); ++it) ev.push_back({*it, true, false});
    ASSERT_EQ(servicos.teclado->enviar(ev), ev.size());
  }

  apoio::TelaX11 tela;
  Display* d = nullptr;
  Window raiz = 0;
  plataforma::nativo::ServicosX11 servicos;
  pid_t filho = 0;
};

TEST_F(X11, JanelasDoGerenciadorEFocoSeguemAJanelaDaFrente) {
  const pid_t outro = dormir();
  ASSERT_GT(outro, 0);
  const Window a = janela("Ábaco de teste", ::getpid());
  const Window b = janela("Tocador", outro);
  propriedade_raiz("_NET_CLIENT_LIST_STACKING", XA_WINDOW, {static_cast<long>(a), static_cast<long>(b)});
  auto& j = *servicos.janelas;
  EXPECT_EQ(j.listar(), (std::vector<plataforma::Janela>{b, a}));  // topmost first
  EXPECT_EQ(j.titulo(a, 100), "Ábaco de teste");
  EXPECT_EQ(j.titulo(a, 3), "Ába");  // characters, not bytes
  EXPECT_EQ(j.processo(b), static_cast<uint32_t>(outro));
  EXPECT_EQ(j.executavel(b), std::filesystem::read_symlink("/proc/" + std::to_string(outro) + "/exe").string());
  EXPECT_EQ(j.area_cliente(a)->direita, 200);
  EXPECT_TRUE(j.visivel(a));
  EXPECT_FALSE(j.minimizada(a));

  // The "foco" target is the application of the active window.
  plataforma::nativo::ProcessosLinux processos(
      nullptr, true, std::dynamic_pointer_cast<plataforma::nativo::FonteJanelas>(servicos.janelas));
  EXPECT_EQ(controlador::app_em_foco(processos, {}), std::nullopt);
  propriedade_raiz("_NET_ACTIVE_WINDOW", XA_WINDOW, {static_cast<long>(b)});
  EXPECT_EQ(controlador::app_em_foco(processos, {}), "sleep");
  propriedade_raiz("_NET_ACTIVE_WINDOW", XA_WINDOW, {static_cast<long>(a)});
  EXPECT_EQ(processos.processo_janela_frente(), static_cast<uint32_t>(::getpid()));
  const auto topo = processos.janelas();
  ASSERT_EQ(topo.size(), 2u);
  EXPECT_EQ(topo[0].pid, static_cast<uint32_t>(outro));
  EXPECT_EQ(topo[1].titulo, "Ábaco de teste");

  // A minimised window is still visible, as the other system counts it.
  const long oculta = static_cast<long>(atomo("_NET_WM_STATE_HIDDEN"));
  XChangeProperty(d, a, atomo("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&oculta), 1);
  XUnmapWindow(d, a);
  XSync(d, False);
  EXPECT_TRUE(j.minimizada(a));
  EXPECT_TRUE(j.visivel(a));

  // Bringing a window forward asks the window manager for it.
  XSelectInput(d, raiz, SubstructureRedirectMask);
  XSync(d, False);
  EXPECT_TRUE(j.trazer_para_frente(b));
  XEvent ev{};
  ASSERT_TRUE(apoio::ate([&] { return XCheckTypedEvent(d, ClientMessage, &ev); }));
  EXPECT_EQ(ev.xclient.message_type, atomo("_NET_ACTIVE_WINDOW"));
  EXPECT_EQ(ev.xclient.window, b);

  // A window that is gone answers nothing, without ending the process.
  XDestroyWindow(d, b);
  XSync(d, False);
  EXPECT_EQ(j.titulo(b, 100), "");
  EXPECT_EQ(j.processo(b), 0u);
  EXPECT_FALSE(j.area_cliente(b));
}

TEST_F(X11, AtalhoRegistradoDisparaComXtestEOcupadoEhRecusado) {
  auto& atalhos = *servicos.atalhos;
  std::atomic<int> disparos = 0;
  std::atomic<uint32_t> id_thread = 0;
  std::atomic<int> registrado = -1;
  std::thread escuta([&] {
    id_thread = atalhos.preparar_thread();
    registrado = atalhos.registrar(1, atalho::mod_ctrl | atalho::mod_alt | atalho::sem_repeticao, 'P');
    for (;;) {
      const auto m = atalhos.esperar_mensagem();
      if (m.tipo != plataforma::MensagemAtalho::Tipo::atalho) break;
      if (m.id == 1) ++disparos;
    }
    (void)atalhos.cancelar(1);
  });
  ASSERT_TRUE(apoio::ate([&] { return registrado != -1; }));
  ASSERT_EQ(registrado, 1);

  apertar({0x11, 0x12, 'P'});
  EXPECT_TRUE(apoio::ate([&] { return disparos == 1; }));
  // With Caps Lock on, X counts one more modifier; the grab covers it.
  apertar({0x14});
  apertar({0x11, 0x12, 'P'});
  apertar({0x14});
  EXPECT_TRUE(apoio::ate([&] { return disparos == 2; }));
  // A held key repeats as presses alone: without repeats, one press counts.
  const std::vector<plataforma::EventoTecla> segurada = {
      {0x11, false, false}, {0x12, false, false}, {'P', false, false}, {'P', false, false},
      {'P', false, false},  {'P', true, false},   {0x12, true, false}, {0x11, true, false}};
  ASSERT_EQ(servicos.teclado->enviar(segurada), segurada.size());
  apertar({0x11, 'P'});  // another combination
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(disparos, 3);

  // Taken: by this program's other thread, and by another client.
  XGrabKey(d, XKeysymToKeycode(d, XK_k), ControlMask | ShiftMask, raiz, True, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  std::thread([&] {
    (void)atalhos.preparar_thread();
    EXPECT_FALSE(atalhos.registrar(1, atalho::mod_ctrl | atalho::mod_alt, 'P'));
    EXPECT_FALSE(atalhos.registrar(2, atalho::mod_ctrl | atalho::mod_shift, 'K'));
    EXPECT_TRUE(atalhos.registrar(3, atalho::mod_ctrl | atalho::mod_shift, 'L'));
    EXPECT_TRUE(atalhos.cancelar(3));
    EXPECT_FALSE(atalhos.cancelar(3));
  }).join();

  ASSERT_TRUE(atalhos.postar_sair(id_thread));
  escuta.join();
  EXPECT_FALSE(atalhos.postar_sair(id_thread));  // its queue went with it
  // Cancelled: the combination is free for another client again.
  XGrabKey(d, XKeysymToKeycode(d, XK_p), ControlMask | Mod1Mask, raiz, True, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  apertar({0x11, 0x12, 'P'});
  XEvent ev{};
  EXPECT_TRUE(apoio::ate([&] { return XCheckTypedEvent(d, KeyPress, &ev) && ev.xkey.window == raiz; }));
}

// The window manager may leave the active window on this program's window
// after it was hidden: the overlay must still show, as nothing is in front.
TEST_F(X11, MostradorDisparaDepoisQueAJanelaSeEscondeu) {
  const Window w = janela("PRAVEX", ::getpid());
  propriedade_raiz("_NET_ACTIVE_WINDOW", XA_WINDOW, {static_cast<long>(w)});
  plataforma::Sistema s;
  s.processos = std::make_shared<plataforma::nativo::ProcessosLinux>(
      nullptr, true, std::dynamic_pointer_cast<plataforma::nativo::FonteJanelas>(servicos.janelas));
  EXPECT_FALSE(mostrador::deve_disparar(s, true, 0, "master"));  // the window is in front
  XUnmapWindow(d, w);
  XSync(d, False);
  EXPECT_TRUE(mostrador::deve_disparar(s, true, 0, "master"));
  EXPECT_EQ(s.processos->processo_janela_frente(), std::nullopt);

  // Mapped again but hidden (minimised the EWMH way) counts as not in front.
  XMapWindow(d, w);
  XSync(d, False);
  EXPECT_FALSE(mostrador::deve_disparar(s, true, 0, "master"));
  const long oculta = static_cast<long>(atomo("_NET_WM_STATE_HIDDEN"));
  XChangeProperty(d, w, atomo("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&oculta), 1);
  XSync(d, False);
  EXPECT_TRUE(mostrador::deve_disparar(s, true, 0, "master"));
}

// Ctrl and Alt let go before D: the release of D comes without them, and
// must still end the held state, or each later press counts as a repeat.
TEST_F(X11, AtalhoSoltoDepoisDosModificadoresDisparaACadaVez) {
  auto& atalhos = *servicos.atalhos;
  std::atomic<int> disparos = 0;
  std::atomic<uint32_t> id_thread = 0;
  std::atomic<int> registrado = -1;
  std::thread escuta([&] {
    id_thread = atalhos.preparar_thread();
    registrado = atalhos.registrar(7, atalho::mod_ctrl | atalho::mod_alt | atalho::sem_repeticao, 'D');
    while (atalhos.esperar_mensagem().tipo == plataforma::MensagemAtalho::Tipo::atalho) ++disparos;
  });
  ASSERT_TRUE(apoio::ate([&] { return registrado != -1; }));
  ASSERT_EQ(registrado, 1);
  const std::vector<plataforma::EventoTecla> modificadores_antes = {{0x11, false, false}, {0x12, false, false},
                                                                    {'D', false, false},  {0x11, true, false},
                                                                    {0x12, true, false},  {'D', true, false}};
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(servicos.teclado->enviar(modificadores_antes), modificadores_antes.size());
    EXPECT_TRUE(apoio::ate([&] { return disparos == i; })) << "vez " << i;
  }
  ASSERT_TRUE(atalhos.postar_sair(id_thread));
  escuta.join();
  EXPECT_EQ(disparos, 5);
}

TEST_F(X11, TeclasDeMacroChegamEmOrdemEAsPresasSaoSoltasNoFim) {
  const Window w = janela("Destino", ::getpid());
  XEvent ev{};
  ASSERT_TRUE(apoio::ate([&] { return XCheckTypedWindowEvent(d, w, MapNotify, &ev); }));
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);

  std::set<uint32_t> presas;
  macros::tecla(*servicos.teclado, presas, 0x10, false);  // segurar Shift
  macros::tecla(*servicos.teclado, presas, 'A', false);
  macros::tecla(*servicos.teclado, presas, 'A', true);
  macros::tecla(*servicos.teclado, presas, 0x11, false);  // segurar Ctrl
  EXPECT_TRUE(servicos.estado_teclas->pressionada(0x10));
  EXPECT_TRUE(servicos.estado_teclas->pressionada(0x11));
  EXPECT_FALSE(servicos.estado_teclas->pressionada('A'));
  macros::soltar_todas(*servicos.teclado, presas);
  EXPECT_FALSE(servicos.estado_teclas->pressionada(0x10));
  EXPECT_FALSE(servicos.estado_teclas->pressionada(0x11));

  const std::vector<std::pair<int, KeySym>> esperado = {{KeyPress, XK_Shift_L},   {KeyPress, XK_a},
                                                        {KeyRelease, XK_a},       {KeyPress, XK_Control_L},
                                                        {KeyRelease, XK_Shift_L}, {KeyRelease, XK_Control_L}};
  std::vector<std::pair<int, KeySym>> visto;
  apoio::ate([&] {
    while (XCheckWindowEvent(d, w, KeyPressMask | KeyReleaseMask, &ev))
      visto.emplace_back(ev.type, XkbKeycodeToKeysym(d, static_cast<KeyCode>(ev.xkey.keycode), 0, 0));
    return visto.size() >= esperado.size();
  });
  EXPECT_EQ(visto, esperado);

  // A media command for a player's window arrives as its media key.
  const struct {
    int64_t codigo;
    KeySym tecla;
  } comandos[] = {{14, XF86XK_AudioPlay}, {12, XF86XK_AudioPrev}, {11, XF86XK_AudioNext}};
  for (const auto& c : comandos) {
    EXPECT_TRUE(servicos.janelas->enviar(w, plataforma::mensagem::comando_app, w, c.codigo << 16, 500ms));
    ASSERT_TRUE(apoio::ate([&] { return XCheckWindowEvent(d, w, KeyPressMask, &ev); }));
    EXPECT_EQ(XkbKeycodeToKeysym(d, static_cast<KeyCode>(ev.xkey.keycode), 0, 0), c.tecla);
  }
  EXPECT_FALSE(servicos.janelas->postar(w, plataforma::mensagem::mouse_mover, 0, 0));
  EXPECT_EQ(servicos.estado_teclas->nome('A'), "A");
  EXPECT_EQ(servicos.estado_teclas->nome(0x70), "F1");
}

// A macro bound to Ctrl+Alt+N sends a media key while the user still holds
// the combination: the key reaches the window in front, and the hot key
// still fires on the next press once the user has let it go.
TEST_F(X11, TeclaDeMacroComOAtalhoSeguradoChegaAJanelaDaFrente) {
  const Window w = janela("Destino", ::getpid());
  XEvent ev{};
  ASSERT_TRUE(apoio::ate([&] { return XCheckTypedWindowEvent(d, w, MapNotify, &ev); }));
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);

  auto& atalhos = *servicos.atalhos;
  std::atomic<int> disparos = 0;
  std::atomic<uint32_t> id_thread = 0;
  std::atomic<int> registrado = -1;
  std::thread escuta([&] {
    id_thread = atalhos.preparar_thread();
    registrado = atalhos.registrar(4, atalho::mod_ctrl | atalho::mod_alt | atalho::sem_repeticao, 'N');
    while (atalhos.esperar_mensagem().tipo == plataforma::MensagemAtalho::Tipo::atalho) {
      macros::tocar_tecla(*servicos.teclado, 0xB0);  // next track, as the macro's step sends it
      ++disparos;
    }
  });
  ASSERT_TRUE(apoio::ate([&] { return registrado != -1; }));
  ASSERT_EQ(registrado, 1);

  // The user's keys, through the test's own connection.
  auto tecla = [&](KeySym ks, bool apertar) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, ks), apertar ? True : False, CurrentTime);
    XSync(d, False);
  };
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    tecla(XK_Control_L, true);
    tecla(XK_Alt_L, true);
    tecla(XK_n, true);
    ASSERT_TRUE(apoio::ate([&] { return disparos == vez; }));
    std::vector<KeySym> apertadas;
    EXPECT_TRUE(apoio::ate([&] {
      while (XCheckWindowEvent(d, w, KeyPressMask, &ev))
        apertadas.push_back(XkbKeycodeToKeysym(d, static_cast<KeyCode>(ev.xkey.keycode), 0, 0));
      return std::ranges::find(apertadas, XF86XK_AudioNext) != apertadas.end();
    })) << "a tecla de mídia não chegou";
    EXPECT_EQ(std::ranges::find(apertadas, XK_n), apertadas.end()) << "o atalho chegou à janela";
    tecla(XK_n, false);
    tecla(XK_Alt_L, false);
    tecla(XK_Control_L, false);
    while (XCheckWindowEvent(d, w, KeyPressMask | KeyReleaseMask, &ev)) {
    }
  }
  ASSERT_TRUE(atalhos.postar_sair(id_thread));
  escuta.join();
  EXPECT_EQ(disparos, 2);
}

TEST_F(X11, TelaQueSePerdeNaoEncerraOPrograma) {
  const Window a = janela("Janela", ::getpid());
  propriedade_raiz("_NET_ACTIVE_WINDOW", XA_WINDOW, {static_cast<long>(a)});
  ASSERT_EQ(servicos.janelas->titulo(a, 100), "Janela");
  XCloseDisplay(d);
  d = nullptr;
  tela.parar();
  auto& j = *servicos.janelas;
  EXPECT_EQ(j.titulo(a, 100), "");
  EXPECT_TRUE(j.listar().empty());
  EXPECT_FALSE(std::dynamic_pointer_cast<plataforma::nativo::FonteJanelas>(servicos.janelas)->processo_janela_frente());
  EXPECT_FALSE(servicos.estado_teclas->pressionada(0x10));
  const plataforma::EventoTecla e{'A', false, false};
  (void)servicos.teclado->enviar(std::span(&e, 1));
  std::thread([&] {
    (void)servicos.atalhos->preparar_thread();
    EXPECT_FALSE(servicos.atalhos->registrar(1, atalho::mod_ctrl, 'Q'));
  }).join();
}

TEST(X11SemTela, TelaQueNaoAbreNaoDaServico) { EXPECT_FALSE(plataforma::nativo::criar_servicos_x11(":987654")); }

// Real use's windows and keys: the display's own while it is there, none
// once it went away, and no crash in between.
TEST(X11Procurado, DaTelaEnquantoElaExisteENadaDepois) {
  if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
  apoio::TelaX11 tela;
  ASSERT_TRUE(tela.iniciar());
  auto x = plataforma::nativo::x11_procurado(tela.nome(), 5s);
  const std::vector<plataforma::EventoTecla> shift{{0x10, false, false}, {0x10, true, false}};
  EXPECT_EQ(x.teclado->enviar(shift), 2u);
  EXPECT_TRUE(x.viva());
  std::thread ouvinte([&] {
    (void)x.atalhos->preparar_thread();
    EXPECT_TRUE(x.atalhos->registrar(1, plataforma::atalho::mod_ctrl | plataforma::atalho::mod_alt, 'K'));
  });
  ouvinte.join();

  tela.parar();
  EXPECT_TRUE(apoio::ate([&] {
    (void)x.janelas->listar();
    return x.teclado->enviar(shift) == 0 && !x.viva();
  }));
  EXPECT_TRUE(x.janelas->listar().empty());
  auto* fonte = dynamic_cast<plataforma::nativo::FonteJanelas*>(x.janelas.get());
  ASSERT_TRUE(fonte);
  EXPECT_FALSE(fonte->processo_janela_frente());
}

}  // namespace
