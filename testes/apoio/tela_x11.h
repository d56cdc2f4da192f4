#pragma once
// A private X display for tests: Xvfb on a display number it picks itself,
// without TCP, killed at the end; and, when a test asks, a window manager
// on it that publishes the EWMH lists (openbox).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testes/apoio/lancar.h"

namespace apoio {

class TelaX11 {
 public:
  static bool existe() { return ::access("/usr/bin/Xvfb", X_OK) == 0; }
  // openbox, and xprop (x11-utils) to see that it is ready.
  static bool existe_gerenciador() {
    return ::access("/usr/bin/openbox", X_OK) == 0 && ::access("/usr/bin/xprop", X_OK) == 0;
  }

  TelaX11() = default;
  ~TelaX11() { parar(); }
  // The server is killed, as a crash would end it.
  void parar() {
    if (gerenciador_ > 0) {
      ::kill(gerenciador_, SIGKILL);
      int st = 0;
      ::waitpid(gerenciador_, &st, 0);
      gerenciador_ = 0;
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int st = 0;
      ::waitpid(pid_, &st, 0);
      pid_ = 0;
    }
  }
  TelaX11(const TelaX11&) = delete;
  TelaX11& operator=(const TelaX11&) = delete;

  // Starts the server and waits until it says its display number.
  bool iniciar(const std::string& tamanho = "640x480x24") {
    int p[2];
    if (::pipe(p) != 0) return false;
    ::fcntl(p[0], F_SETFD, FD_CLOEXEC);  // only the write end goes to the server
    pid_ =
        lancar({"/usr/bin/Xvfb", "-displayfd", std::to_string(p[1]), "-nolisten", "tcp", "-screen", "0", tamanho}, {});
    ::close(p[1]);
    if (pid_ <= 0) {
      ::close(p[0]);
      return false;
    }
    std::string numero;
    pollfd pf{p[0], POLLIN, 0};
    char c = 0;
    while (::poll(&pf, 1, 10000) > 0 && ::read(p[0], &c, 1) == 1 && c != '\n') numero += c;
    ::close(p[0]);
    if (numero.empty()) return false;
    nome_ = ":" + numero;
    return true;
  }

  const std::string& nome() const { return nome_; }

  // Starts openbox with its own empty home and waits until it has put its
  // check window on the root (from then on it manages new windows).
  // One that ended before it got there is started again: under a full
  // test run's load one was seen to fail its start now and then.
  bool iniciar_gerenciador(const std::string& casa) {
    const auto lancar_gerenciador = [&] {
      gerenciador_ = lancar({"/usr/bin/openbox", "--sm-disable"},
                            {"DISPLAY=" + nome_, "HOME=" + casa, "PATH=/usr/bin:/bin", "XDG_CONFIG_HOME=" + casa});
      return gerenciador_ > 0;
    };
    if (!lancar_gerenciador()) return false;
    const std::string pergunta =
        "/usr/bin/xprop -display " + nome_ + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
    int novas = 0;
    for (int i = 0; i < 500; ++i) {
      if (std::system(pergunta.c_str()) == 0) return true;
      int st = 0;
      if (::waitpid(gerenciador_, &st, WNOHANG) == gerenciador_) {
        gerenciador_ = 0;
        if (++novas > 3 || !lancar_gerenciador()) return false;
      }
      ::usleep(20000);
    }
    return false;
  }

 private:
  pid_t gerenciador_ = 0;
  pid_t pid_ = 0;
  std::string nome_;
};

}  // namespace apoio
