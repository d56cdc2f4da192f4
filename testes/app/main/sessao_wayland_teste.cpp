// The real program on a Wayland session (a private headless sway) with an X
// server beside it standing in for XWayland: where its window lands, and
// which way to the hot keys start-up picks.
#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that gtest's names would meet.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/comum/ids.h"
#include "testes/apoio/compositor_sway.h"
#include "testes/apoio/lancar.h"
#include "testes/apoio/tela_x11.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Resolves the running test binary and goes up two directories, so the program must sit one level
// above the test's own folder.
fs::path programa() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "pravex"; }

// A top-level window named PRAVEX on the X server.
bool janela_no_x(Display* d) {
  // Looks only at direct children of the root window, which is enough here because no window
  // manager is started on this display to put windows inside frames.
  Window raiz = 0, pai = 0, *filhas = nullptr;
  unsigned n = 0;
  bool achou = false;
  if (XQueryTree(d, DefaultRootWindow(d), &raiz, &pai, &filhas, &n)) {
    for (unsigned i = 0; i < n && !achou; ++i) {
      char* nome = nullptr;
      // A window without a name leaves the pointer null, so it is tested before the comparison and
      // again before being freed.
      if (XFetchName(d, filhas[i], &nome) && nome) achou = std::string(nome) == "PRAVEX";
      if (nome) XFree(nome);
    }
    if (filhas) XFree(filhas);
  }
  return achou;
}

TEST(SessaoWayland, JanelaVaiParaOXWaylandSalvoPedidoEAtalhosPeloSway) {
  if (auto f = apoio::CompositorSway::falta(); !f.empty()) GTEST_SKIP() << f;
  if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
  apoio::CompositorSway sway;
  if (!sway.iniciar("")) GTEST_SKIP() << "o sway não subiu aqui (headless, pixman)";
  apoio::TelaX11 tela;
  ASSERT_TRUE(tela.iniciar());
  Display* d = XOpenDisplay(tela.nome().c_str());
  ASSERT_TRUE(d);

  // With no platform set the window must land on the X server even though a Wayland display is
  // offered; asking for wayland must put it on sway.
  const struct {
    const char* plataforma;  // QT_QPA_PLATFORM; null: not set
    bool no_x;
  } casos[] = {{nullptr, true}, {"wayland", false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.plataforma ? caso.plataforma : "(sem QT_QPA_PLATFORM)");
    const fs::path pasta = fs::temp_directory_path() / ("pravex-wl-" + ids::hex_aleatorio(6));
    fs::create_directories(pasta / "appdata" / "PRAVEX");
    // The child gets exactly this list and inherits nothing, so a platform variable set for the
    // test run cannot leak into the unset case. The runtime directory is the new folder, hence the
    // Wayland socket given with its own directory. No sockets are created for sound or the session
    // bus, so neither answers.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                    "PRAVEX_TESTE=1",
                                    "PRAVEX_INSTANCIA=" + ids::hex_aleatorio(6),
                                    "APPDATA=" + (pasta / "appdata").string(),
                                    "HOME=" + pasta.string(),
                                    "XDG_RUNTIME_DIR=" + pasta.string(),
                                    "DISPLAY=" + tela.nome(),
                                    "WAYLAND_DISPLAY=" + sway.pasta() + "/" + sway.tela(),
                                    "XDG_SESSION_TYPE=wayland",
                                    "SWAYSOCK=" + sway.socket(),
                                    "QT_QUICK_BACKEND=software",
                                    "PULSE_SERVER=unix:" + (pasta / "sem-som").string(),
                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (pasta / "sem-bus").string(),
                                    "ASAN_OPTIONS=abort_on_error=0:detect_stack_use_after_return=1"};
    if (caso.plataforma) env.push_back(std::string("QT_QPA_PLATFORM=") + caso.plataforma);
    // Close-on-exec drops this descriptor in the program, but the copy made onto descriptor 2 does
    // not carry the flag, so stderr still reaches the file.
    const int erros = ::open((pasta / "stderr").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(erros, 0);
    const std::string exe = programa().string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(erros, 2);
      // Both pointer arrays must end in null for execve, and they point into strings that stay
      // alive until the call. If it fails, the child leaves with 127 at once, without running the
      // test process's exit handlers.
      std::vector<char*> a{const_cast<char*>(exe.c_str()), nullptr}, e;
      for (auto& s : env) e.push_back(s.data());
      e.push_back(nullptr);
      ::execve(exe.c_str(), a.data(), e.data());
      ::_exit(127);
    }
    ::close(erros);
    const std::string arvore = "SWAYSOCK=" + sway.socket() + " /usr/bin/swaymsg -t get_tree";
    // Matches by process id, which exec leaves unchanged, so the number fork returned also
    // identifies the program in sway's tree.
    auto no_sway = [&] { return apoio::saida_de(arvore).find("\"pid\": " + std::to_string(pid)) != std::string::npos; };
    // The wait ends as soon as the window shows up on either side; both sides are then checked, so
    // a window in the wrong place fails at once instead of using up the 60 s.
    const auto fim = std::chrono::steady_clock::now() + 60s;
    while (!janela_no_x(d) && !no_sway() && std::chrono::steady_clock::now() < fim) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(janela_no_x(d), caso.no_x);
    EXPECT_EQ(no_sway(), !caso.no_x);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Read only after the process has been killed and reaped, so nothing more can be written to
    // the log.
    std::stringstream log;
    log << std::ifstream(pasta / "stderr").rdbuf();
    // Expected in both cases: the hot keys go through sway even when the window itself is on the X
    // server.
    EXPECT_NE(log.str().find("atalhos e janela em foco: IPC do sway"), std::string::npos) << log.str();
    // With an error code, a failed clean-up does not throw and end the test.
    std::error_code ec;
    fs::remove_all(pasta, ec);
  }
  XCloseDisplay(d);
}

}  // namespace
