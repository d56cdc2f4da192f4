#pragma once
// A private headless sway for tests: its own runtime folder and config, no
// input devices, the pixman renderer, no XWayland; run as an unprivileged
// user when the test runs as root (sway refuses root). Native clients (foot)
// and key presses through the virtual-keyboard protocol (wtype) on it.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nucleo/comum/ids.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/lancar.h"

namespace apoio {

class CompositorSway {
 public:
  // Why it cannot run here; empty when it can.
  static std::string falta() {
    if (::access("/usr/bin/sway", X_OK) != 0) return "sem sway (pacote sway)";
    if (::geteuid() == 0 && (::access("/usr/bin/setpriv", X_OK) != 0 || !::getpwnam("nobody")))
      return "root sem setpriv ou sem o usuário nobody: sway não roda como root";
    return {};
  }
  static bool tem_foot() { return ::access("/usr/bin/foot", X_OK) == 0; }
  static bool tem_wtype() { return ::access("/usr/bin/wtype", X_OK) == 0; }

  CompositorSway() : pasta_(std::filesystem::temp_directory_path() / ("pravex-sway-" + ids::hex_aleatorio(6))) {}
  ~CompositorSway() {
    for (pid_t p : clientes_) parar(p);
    parar(sway_);
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
  }
  CompositorSway(const CompositorSway&) = delete;
  CompositorSway& operator=(const CompositorSway&) = delete;

  // Starts it with `config` and waits for its IPC socket; false when it
  // does not come up.
  bool iniciar(const std::string& config) {
    std::filesystem::create_directories(pasta_);
    std::ofstream(pasta_ / "config") << "xwayland disable\n" << config;
    ::chmod(pasta_.c_str(), 0700);
    std::vector<std::string> args = {"/usr/bin/sway", "-c", (pasta_ / "config").string()};
    if (::geteuid() == 0) {
      const passwd* u = ::getpwnam("nobody");
      (void)!::chown(pasta_.c_str(), u->pw_uid, u->pw_gid);
      (void)!::chown((pasta_ / "config").c_str(), u->pw_uid, u->pw_gid);
      args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(u->pw_uid),
                                 "--regid=" + std::to_string(u->pw_gid), "--clear-groups"});
    }
    sway_ = lancar(args, ambiente({"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}));
    return sway_ > 0 && ate([&] { return !socket().empty() && !tela().empty(); });
  }

  // Killed, as a crash would end it.
  void encerrar() {
    parar(sway_);
    sway_ = 0;
  }

  // The IPC socket's path; empty until it exists.
  std::string socket() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pasta_, ec))
      if (e.path().filename().string().starts_with("sway-ipc.")) return e.path().string();
    return {};
  }
  std::string pasta() const { return pasta_.string(); }
  // Its WAYLAND_DISPLAY ("wayland-1"); empty until the socket exists.
  std::string tela() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pasta_, ec)) {
      const std::string n = e.path().filename().string();
      if (n.starts_with("wayland-") && e.is_socket(ec)) return n;
    }
    return {};
  }

  // A native Wayland client; its pid, 0 when it did not start.
  pid_t cliente(const std::vector<std::string>& args) {
    const pid_t p = lancar(args, ambiente({"WAYLAND_DISPLAY=" + tela()}));
    if (p > 0) clientes_.push_back(p);
    return p;
  }

  // wtype's arguments ("-M", "ctrl", "d", …); true when it ran to the end.
  bool teclas(const std::vector<std::string>& args) {
    std::vector<std::string> a = {"/usr/bin/wtype"};
    a.insert(a.end(), args.begin(), args.end());
    const pid_t p = lancar(a, ambiente({"WAYLAND_DISPLAY=" + tela()}));
    int st = 0;
    return p > 0 && ::waitpid(p, &st, 0) == p && WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }

 private:
  std::vector<std::string> ambiente(std::vector<std::string> mais) const {
    mais.insert(mais.end(), {"XDG_RUNTIME_DIR=" + pasta_.string(), "HOME=" + pasta_.string(), "PATH=/usr/bin:/bin"});
    return mais;
  }
  static void parar(pid_t p) {
    if (p <= 0) return;
    ::kill(p, SIGKILL);
    int st = 0;
    ::waitpid(p, &st, 0);
  }
  std::filesystem::path pasta_;
  pid_t sway_ = 0;
  std::vector<pid_t> clientes_;
};

}  // namespace apoio
