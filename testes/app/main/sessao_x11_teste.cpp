// The real program on a private X display with a window manager that
// publishes EWMH (openbox), driven as a person would: keys and the pointer
// through XTEST, the windows read as the desktop's taskbar and pager read
// them.
#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that gtest's names would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "nucleo/comum/ids.h"
#include "testes/apoio/barramento_sessao.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/tela_x11.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path programa() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "pravex"; }

// Up to `s` seconds: the program starts slowly under the sanitizers.
template <typename F>
bool ate_s(F f, int s) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(s);
  while (std::chrono::steady_clock::now() < fim) {
    if (f()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return f();
}

class SessaoX11 : public testing::Test {
 protected:
  void SetUp() override {
    if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
    if (!apoio::TelaX11::existe_gerenciador()) GTEST_SKIP() << "sem openbox e xprop (pacotes openbox, x11-utils)";
    pasta_ = fs::temp_directory_path() / ("pravex-x11-" + ids::hex_aleatorio(6));
    fs::create_directories(pasta_ / "appdata" / "PRAVEX");
    ASSERT_TRUE(tela.iniciar("1280x800x24"));
    ASSERT_TRUE(tela.iniciar_gerenciador((pasta_ / "casa").string()));
    d = XOpenDisplay(tela.nome().c_str());
    ASSERT_TRUE(d);
    raiz = DefaultRootWindow(d);
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (d) XCloseDisplay(d);
    tela.parar();
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  void escrever(const std::string& nome, const std::string& conteudo) {
    std::ofstream(pasta_ / "appdata" / "PRAVEX" / nome) << conteudo;
  }

  // The program with this display's windows and keys; the sound server and
  // the session bus are ones that do not answer, so those stay simulated.
  void iniciar() {
    std::vector<std::string> env;
    const std::vector<std::string> fora = {"PRAVEX_",  "APPDATA=", "XDG_",  "DISPLAY=",     "QT_",
                                           "WAYLAND_", "PULSE_",   "DBUS_", "ASAN_OPTIONS", "HOME="};
    for (char** e = environ; *e; ++e) {
      const std::string v(*e);
      if (std::none_of(fora.begin(), fora.end(), [&](const std::string& f) { return v.starts_with(f); }))
        env.push_back(v);
    }
    for (const std::string& v :
         {"DISPLAY=" + tela.nome(), std::string("QT_QPA_PLATFORM=xcb"), std::string("QT_QUICK_BACKEND=software"),
          std::string("PRAVEX_TESTE=1"), "PRAVEX_INSTANCIA=" + ids::hex_aleatorio(6),
          "APPDATA=" + (pasta_ / "appdata").string(), "HOME=" + (pasta_ / "casa").string(),
          "XDG_RUNTIME_DIR=" + pasta_.string(), "PULSE_SERVER=unix:" + (pasta_ / "sem-som").string(),
          "DBUS_SESSION_BUS_ADDRESS=" +
              (barramento.empty() ? "unix:path=" + (pasta_ / "sem-bus").string() : barramento),
          // Strict string checks take xkbcommon's reading of the keyboard map
          // from the X server (a length-bounded strndup) for an overflow.
          std::string("ASAN_OPTIONS=abort_on_error=0:detect_stack_use_after_return=1")})
      env.push_back(v);
    const std::string exe = programa().string();
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> a{const_cast<char*>(exe.c_str()), nullptr}, e;
      for (auto& s : env) e.push_back(s.data());
      e.push_back(nullptr);
      ::execve(exe.c_str(), a.data(), e.data());
      ::_exit(127);
    }
  }

  Atom atomo(const char* n) { return XInternAtom(d, n, False); }

  std::vector<unsigned long> propriedade(Window w, const char* nome, Atom tipo) {
    Atom real = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dados = nullptr;
    std::vector<unsigned long> r;
    if (XGetWindowProperty(d, w, atomo(nome), 0, 4096, False, tipo, &real, &formato, &n, &resto, &dados) == Success &&
        dados && formato == 32) {
      const auto* v = reinterpret_cast<const unsigned long*>(dados);
      r.assign(v, v + n);
    }
    if (dados) XFree(dados);
    return r;
  }
  std::string titulo(Window w) {
    char* nome = nullptr;
    std::string r;
    if (XFetchName(d, w, &nome) && nome) r = nome;
    if (nome) XFree(nome);
    return r;
  }

  // A window of some process of the program (the widget's is a child) that
  // the window manager lists, by its title.
  std::optional<Window> janela(const std::string& nome) {
    for (unsigned long w : propriedade(raiz, "_NET_CLIENT_LIST", XA_WINDOW))
      if (titulo(w) == nome) return w;
    return std::nullopt;
  }
  bool visivel(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  }
  // The top-left corner on the screen, and the size.
  std::pair<int, int> posicao(Window w) {
    int x = 0, y = 0;
    Window filha = 0;
    XTranslateCoordinates(d, w, raiz, 0, 0, &x, &y, &filha);
    return {x, y};
  }
  std::pair<int, int> tamanho(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    return {a.width, a.height};
  }

  // Whether the program holds its hot key: a grab of the same combination
  // by another client then fails.
  bool atalho_tomado(KeySym ks, unsigned mods) {
    static int erro = 0;
    erro = 0;
    auto anterior = XSetErrorHandler([](Display*, XErrorEvent* e) {
      erro = e->error_code;
      return 0;
    });
    const KeyCode kc = XKeysymToKeycode(d, ks);
    XGrabKey(d, kc, mods, raiz, True, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    const bool tomado = erro == BadAccess;
    if (!tomado) XUngrabKey(d, kc, mods, raiz);
    XSync(d, False);
    XSetErrorHandler(anterior);
    return tomado;
  }

  // The toggle hides the window when it is the active one, and the resize
  // strips take presses once it is laid out: the program must have taken
  // the focus the window manager gave it (a moment after the X server did,
  // its events queued behind the work of showing the window).
  bool com_foco(Window w) {
    const bool ok = ate_s(
        [&] {
          Window foco = 0;
          int volta = 0;
          XGetInputFocus(d, &foco, &volta);
          return foco == w;
        },
        10);
    std::this_thread::sleep_for(1s);
    return ok;
  }

  void tecla(KeySym ks, bool apertar) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, ks), apertar ? True : False, CurrentTime);
    XSync(d, False);
  }

  // The session bus the program is given; none: one that does not answer.
  std::string barramento;
  apoio::TelaX11 tela;
  Display* d = nullptr;
  Window raiz = 0;
  fs::path pasta_;
  pid_t pid_ = 0;
};

// Ctrl+Alt+D let go modifiers first, five times: five toggles of the main
// window, which each time comes back where the user had moved it; a press on
// its bottom-right corner resizes it through the window manager.
TEST_F(SessaoX11, AtalhoAlternaAJanelaQueVoltaOndeEstavaEABordaARedimensiona) {
  iniciar();
  std::optional<Window> w;
  ASSERT_TRUE(ate_s([&] { return (w = janela("PRAVEX")) && visivel(*w); }, 90)) << "a janela principal não apareceu";

  // Moved by the user (through the window manager, as a drag would), to
  // where its corners stay on the 1280 x 800 screen.
  XMoveWindow(d, *w, 100, 50);
  XSync(d, False);
  ASSERT_TRUE(ate_s([&] { return posicao(*w) == std::pair(100, 50); }, 10)) << posicao(*w).first;
  const auto lugar = posicao(*w);
  ASSERT_TRUE(ate_s([&] { return atalho_tomado(XK_d, ControlMask | Mod1Mask); }, 30)) << "o atalho não foi registrado";
  // The toggle hides the window when it is the active one: the program must
  // have taken the focus the window manager gave it (a moment after the X
  // server did, as its events queue behind the start-up's work).
  ASSERT_TRUE(com_foco(*w));

  for (int vez = 1; vez <= 5; ++vez) {
    tecla(XK_Control_L, true);
    tecla(XK_Alt_L, true);
    tecla(XK_d, true);
    tecla(XK_Control_L, false);
    tecla(XK_Alt_L, false);
    tecla(XK_d, false);
    const bool deve_ver = vez % 2 == 0;
    ASSERT_TRUE(ate_s([&] { return visivel(*w) == deve_ver; }, 15)) << "vez " << vez;
    if (deve_ver) {
      EXPECT_TRUE(ate_s([&] { return posicao(*w) == lugar; }, 5)) << "vez " << vez;
    }
  }
  tecla(XK_Control_L, true);
  tecla(XK_Alt_L, true);
  tecla(XK_d, true);
  tecla(XK_d, false);
  tecla(XK_Alt_L, false);
  tecla(XK_Control_L, false);
  ASSERT_TRUE(ate_s([&] { return visivel(*w); }, 15));
  ASSERT_TRUE(ate_s([&] { return posicao(*w) == lugar; }, 5));

  // The bottom-right resize strip: a press there and a drag resize it.
  ASSERT_TRUE(com_foco(*w));
  const auto [largura, altura] = tamanho(*w);
  const int x = lugar.first + largura - 5, y = lugar.second + altura - 5;
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(300ms);  // the strip sees the pointer come in
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(300ms);
  for (int i = 1; i <= 10; ++i) {
    XTestFakeMotionEvent(d, -1, x + 8 * i, y + 4 * i, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(30ms);
  }
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  EXPECT_TRUE(ate_s(
      [&] {
        const auto t = tamanho(*w);
        return t.first >= largura + 60 && t.second >= altura + 30;
      },
      10))
      << tamanho(*w).first << "x" << tamanho(*w).second;
  EXPECT_EQ(posicao(*w), lugar);
}

// The desktop widget at 266 %, below other windows and above them: out of
// the taskbar and the pager, as xprop shows its states, and within the
// screen's work area. On top, the settings change the window's flags after
// it first showed, which has the window manager let it go and take it again.
TEST_F(SessaoX11, WidgetFicaForaDaBarraEDentroDaAreaDeTrabalho) {
  // The window goes and comes back when its flags change (on top), while
  // the list is read.
  const auto anterior = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  for (const bool em_cima : {false, true}) {
    SCOPED_TRACE(em_cima ? "em_cima" : "embaixo");
    escrever("widget.json", std::string(R"({"ligado": true, "tam": 266, "canto": "mc", "em_cima": )") +
                                (em_cima ? "true" : "false") + "}");
    iniciar();
    std::optional<Window> w;
    ASSERT_TRUE(ate_s([&] { return (w = janela("PRAVEX Widget")) && visivel(*w); }, 90)) << "o widget não apareceu";

    const auto estados = [&] {
      std::string saida;
      const std::string cmd =
          "/usr/bin/xprop -display " + tela.nome() + " -id " + std::to_string(*w) + " _NET_WM_STATE";
      if (FILE* f = ::popen(cmd.c_str(), "r")) {
        char b[1024];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) saida.append(b, n);
        ::pclose(f);
      }
      return saida;
    };
    // On top, the window the manager lists changes once the settings come.
    const auto fora = [&] {
      if (!(w = janela("PRAVEX Widget"))) return false;
      const auto s = estados();
      return s.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos &&
             s.find("_NET_WM_STATE_SKIP_PAGER") != std::string::npos &&
             s.find(em_cima ? "_NET_WM_STATE_ABOVE" : "_NET_WM_STATE_BELOW") != std::string::npos;
    };
    EXPECT_TRUE(ate_s(fora, 10)) << estados();
    // Still so once the settings and the first second's z-order are applied.
    std::this_thread::sleep_for(2s);
    w = janela("PRAVEX Widget");
    ASSERT_TRUE(w);
    EXPECT_TRUE(fora()) << estados();

    // The work area as the window manager publishes it.
    const auto area = propriedade(raiz, "_NET_WORKAREA", XA_CARDINAL);
    ASSERT_GE(area.size(), 4u);
    const long esquerda = static_cast<long>(area[0]), topo = static_cast<long>(area[1]);
    const long direita = esquerda + static_cast<long>(area[2]), base = topo + static_cast<long>(area[3]);
    // Its placement settles within the widget's first frames.
    EXPECT_TRUE(ate_s(
        [&] {
          const auto [x, y] = posicao(*w);
          const auto [l, a] = tamanho(*w);
          return l > 300 && x >= esquerda && y >= topo && x + l <= direita && y + a <= base;
        },
        10))
        << posicao(*w).first << "," << posicao(*w).second << " " << tamanho(*w).first << "x" << tamanho(*w).second;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
    ASSERT_TRUE(ate_s([&] { return !janela("PRAVEX Widget"); }, 10));
  }
  XSetErrorHandler(anterior);
}

// The widget at 400 % with its title line on and a player of a long title,
// against either side of the screen: its content (rings, title block) is
// not cut. A window cut by the work area shows a cut when drawn pixels
// reach its cut edge.
TEST_F(SessaoX11, WidgetAmpliadoComTituloNaoECortado) {
  if (const auto falta = apoio::BarramentoSessao::falta(); !falta.empty()) GTEST_SKIP() << falta;
  apoio::BarramentoSessao bus;
  ASSERT_TRUE(bus.iniciar());
  ASSERT_TRUE(
      bus.tocador("teste", "Uma faixa de título muito comprido para caber", "Artista Convidado", "-", "Playing"));
  barramento = bus.endereco();
  // The window goes and comes back when its flags change (on top), while
  // the list is read.
  const auto anterior = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  for (const char* canto : {"md", "me"}) {
    SCOPED_TRACE(canto);
    escrever("widget.json", std::string(R"({"ligado": true, "tam": 400, "titulo": true, "em_cima": true, "canto": ")") +
                                canto + "\"}");
    iniciar();
    std::optional<Window> w;
    ASSERT_TRUE(ate_s([&] { return (w = janela("PRAVEX Widget")) && visivel(*w); }, 90)) << "o widget não apareceu";
    const auto area = propriedade(raiz, "_NET_WORKAREA", XA_CARDINAL);
    ASSERT_GE(area.size(), 4u);
    const int esquerda = static_cast<int>(area[0]), direita = esquerda + static_cast<int>(area[2]);
    // Drawn pixels (alpha above 0) of the window, and those on its left or
    // right edge where that edge lies on the work area's: a cut line. (At
    // this size the rings fill the height exactly, touching top and bottom.)
    struct Contagem {
      long total = 0, na_borda = 0;
    };
    const auto contar = [&] {
      Contagem c;
      const auto [x0, y0] = posicao(*w);
      const auto [l, a] = tamanho(*w);
      XImage* img = XGetImage(d, *w, 0, 0, static_cast<unsigned>(l), static_cast<unsigned>(a), AllPlanes, ZPixmap);
      if (!img) return c;
      for (int y = 0; y < a; ++y)
        for (int x = 0; x < l; ++x) {
          if ((XGetPixel(img, x, y) >> 24) == 0) continue;
          ++c.total;
          c.na_borda += (x == 0 && x0 <= esquerda) || (x == l - 1 && x0 + l >= direita);
        }
      XDestroyImage(img);
      return c;
    };
    ASSERT_TRUE(ate_s([&] { return contar().total > 0; }, 30));
    // The player's state comes a moment after the rings, and the placement
    // is checked once a second.
    std::this_thread::sleep_for(3s);
    const auto c = contar();
    EXPECT_EQ(c.na_borda, 0) << posicao(*w).first << " " << tamanho(*w).first << " de " << c.total;

    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
    ASSERT_TRUE(ate_s([&] { return !janela("PRAVEX Widget"); }, 10));
  }
  XSetErrorHandler(anterior);
}

}  // namespace
