// The overlay's window on a private X display with a window manager, read as
// a taskbar reads it: the manager never lists it without the states that
// keep it out of the taskbar and the pager, each time it shows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>

// After gtest and Qt: Xlib defines macros (None, Bool) that their names would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "app/mostrador/janela_qt.h"
#include "nucleo/comum/ids.h"
#include "testes/apoio/tela_x11.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A property of 32-bit items on a window; empty when absent.
std::vector<unsigned long> itens(Display* d, Window w, const char* nome, Atom tipo) {
  Atom real = 0;
  int formato = 0;
  unsigned long n = 0, resto = 0;
  unsigned char* dados = nullptr;
  std::vector<unsigned long> r;
  if (XGetWindowProperty(d, w, XInternAtom(d, nome, False), 0, 4096, False, tipo, &real, &formato, &n, &resto,
                         &dados) == Success &&
      dados && formato == 32) {
    const auto* v = reinterpret_cast<const unsigned long*>(dados);
    r.assign(v, v + n);
  }
  if (dados) XFree(dados);
  return r;
}

// Runs Qt's events until f holds, for up to `ms`.
bool espera_ate(const std::function<bool()>& f, std::chrono::milliseconds ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (f()) return true;
  }
  return f();
}

TEST(SobreposicaoX11, NuncaApareceNaListaDoGerenciadorSemOsEstadosDeFora) {
  if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
  if (!apoio::TelaX11::existe_gerenciador()) GTEST_SKIP() << "sem openbox e xprop (pacotes openbox, x11-utils)";
  // Strict string checks take xkbcommon's reading of the keyboard map from
  // the X server (a length-bounded strndup) for an overflow: Qt's X11 side
  // runs in a copy of this test without them, as the program does in the
  // session tests.
  if (!std::getenv("PRAVEX_TESTE_FILHO")) {
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string filtro = "--gtest_filter=SobreposicaoX11.*";
    const pid_t filho = ::fork();
    if (filho == 0) {
      ::setenv("PRAVEX_TESTE_FILHO", "1", 1);
      ::setenv("ASAN_OPTIONS", "abort_on_error=0:detect_stack_use_after_return=1", 1);
      // No session bus: Qt's desktop services would otherwise reach the
      // machine's, whatever answers there.
      ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nenhum/barramento", 1);
      ::execl(exe.c_str(), exe.c_str(), filtro.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    return;
  }
  const fs::path casa = fs::temp_directory_path() / ("pravex-sobreposicao-" + ids::hex_aleatorio(6));
  fs::create_directories(casa);
  apoio::TelaX11 tela;
  ASSERT_TRUE(tela.iniciar("800x600x24"));
  ASSERT_TRUE(tela.iniciar_gerenciador(casa.string()));
  ::setenv("DISPLAY", tela.nome().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char nome[] = "teste";
  static char* argv[] = {nome, nullptr};
  QApplication app(argc, argv);

  // The taskbar's view: the manager's list, read as fast as it can be.
  std::atomic<bool> parar = false;
  std::atomic<int> listada = 0, sem_estados = 0;
  std::atomic<bool> na_lista = false;
  // The manager drops the states of a window it lets go before it takes it
  // off its list: what a hidden overlay shows meanwhile is no flash.
  std::atomic<bool> escondendo = false;
  // A window may go between the list and the question about it.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  std::thread barra([&] {
    Display* d = XOpenDisplay(tela.nome().c_str());
    if (!d) return;
    const Atom fora_barra = XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False);
    const Atom fora_paginador = XInternAtom(d, "_NET_WM_STATE_SKIP_PAGER", False);
    bool antes = false;
    while (!parar) {
      bool agora = false;
      for (unsigned long w : itens(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW)) {
        char* titulo = nullptr;
        const bool e = XFetchName(d, w, &titulo) && titulo && std::string_view(titulo) == "PRAVEX Overlay";
        if (titulo) XFree(titulo);
        if (!e) continue;
        agora = true;
        const auto estados = itens(d, w, "_NET_WM_STATE", XA_ATOM);
        if (!escondendo && (std::ranges::find(estados, fora_barra) == estados.end() ||
                            std::ranges::find(estados, fora_paginador) == estados.end()))
          ++sem_estados;
      }
      if (agora && !antes) ++listada;
      antes = agora;
      na_lista = agora;
    }
    XCloseDisplay(d);
  });

  auto contexto = mostrador::criar_mostrador_qt(plataforma::Sistema{});
  auto janela = contexto.janela->servicos.criar_janela();
  ASSERT_TRUE(janela);
  ImagemRgba imagem{std::vector<uint8_t>(120 * 40 * 4, 200), 120, 40};
  for (int vez = 1; vez <= 3; ++vez) {
    SCOPED_TRACE(vez);
    janela->mostrar(imagem, 100, 100, 255);
    EXPECT_TRUE(espera_ate([&] { return listada == vez; }, 10s));
    // Kept while it stays up, as later frames come.
    janela->mostrar(imagem, 110, 100, 200);
    espera_ate([] { return false; }, 300ms);
    escondendo = true;
    janela->esconder();
    EXPECT_TRUE(espera_ate([&] { return !na_lista; }, 10s));
    escondendo = false;
  }
  parar = true;
  barra.join();
  EXPECT_EQ(listada, 3);
  EXPECT_EQ(sem_estados, 0);
  janela.reset();
  std::error_code ec;
  fs::remove_all(casa, ec);
}

}  // namespace
