#pragma once
// A private KWin for tests: its virtual backend with XWayland, on a session
// bus the test gives (kglobalaccel and the scripting come up on it), its own
// runtime folder. The installed binary carries a file capability a container
// may refuse to exec; a copy in the test's folder carries none.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nucleo/comum/ids.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/lancar.h"

namespace apoio {

class CompositorKwin {
 public:
  static constexpr const char* tela = "wayland-pravex";

  // Why it cannot run here; empty when it can.
  static std::string falta() {
    if (::access("/usr/bin/kwin_wayland", X_OK) != 0) return "sem kwin_wayland (pacote kwin-wayland)";
    if (::access("/usr/bin/dbus-send", X_OK) != 0) return "sem dbus-send (pacote dbus)";
    return {};
  }

  CompositorKwin() : pasta_(std::filesystem::temp_directory_path() / ("pravex-kwin-" + ids::hex_aleatorio(6))) {}
  ~CompositorKwin() {
    for (pid_t p : clientes_) parar(p);
    parar(kwin_);
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
  }
  CompositorKwin(const CompositorKwin&) = delete;
  CompositorKwin& operator=(const CompositorKwin&) = delete;

  // Started on the bus at `endereco`; true once its socket exists,
  // kglobalaccel owns its name and KWin's scripting answers (a moment after
  // KWin owns its own).
  bool iniciar(const std::string& endereco) {
    endereco_ = endereco;
    std::error_code ec;
    std::filesystem::create_directories(pasta_ / "run", ec);
    ::chmod(runtime().c_str(), 0700);
    const auto copia = pasta_ / "kwin_wayland";
    if (!std::filesystem::copy_file("/usr/bin/kwin_wayland", copia, ec)) return false;
    kwin_ = lancar({copia.string(), "--virtual", "--xwayland", "--socket", tela}, ambiente({}));
    return kwin_ > 0 && ate([&] {
             return std::filesystem::exists(pasta_ / "run" / tela) && tem_dono("org.kde.kglobalaccel") &&
                    dbus("--dest=org.kde.KWin /Scripting org.freedesktop.DBus.Introspectable.Introspect")
                            .find("loadScript") != std::string::npos;
           });
  }

  std::string runtime() const { return (pasta_ / "run").string(); }

  // A native Wayland client; its pid, 0 when it did not start.
  pid_t cliente(const std::vector<std::string>& args) {
    const pid_t p = lancar(args, ambiente({"WAYLAND_DISPLAY=" + std::string(tela)}));
    if (p > 0) clientes_.push_back(p);
    return p;
  }

  // The signal that ended client `p`, reaped here; 0 while it runs or when
  // it exited.
  int sinal_do_fim(pid_t p) {
    int st = 0;
    if (::waitpid(p, &st, WNOHANG) != p) return 0;
    std::erase(clientes_, p);
    return WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  }

  // dbus-send's arguments after "--session --print-reply"; its output, empty on an error.
  std::string dbus(const std::string& args) const {
    return saida_de("DBUS_SESSION_BUS_ADDRESS='" + endereco_ + "' /usr/bin/dbus-send --session --print-reply " + args +
                    " 2>/dev/null");
  }
  bool tem_dono(const std::string& nome) const {
    return dbus("--dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:" + nome).find("true") !=
           std::string::npos;
  }

 private:
  std::vector<std::string> ambiente(std::vector<std::string> mais) const {
    mais.insert(mais.end(), {"XDG_RUNTIME_DIR=" + runtime(), "HOME=" + pasta_.string(), "PATH=/usr/bin:/bin",
                             "DBUS_SESSION_BUS_ADDRESS=" + endereco_});
    return mais;
  }
  static void parar(pid_t p) {
    if (p <= 0) return;
    ::kill(p, SIGKILL);
    int st = 0;
    ::waitpid(p, &st, 0);
  }
  std::filesystem::path pasta_;
  std::string endereco_;
  pid_t kwin_ = 0;
  std::vector<pid_t> clientes_;
};

}  // namespace apoio
