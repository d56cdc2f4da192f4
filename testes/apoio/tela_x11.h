#pragma once
// A private X display for tests: Xvfb on a display number it picks itself,
// without TCP, killed at the end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testes/apoio/lancar.h"

namespace apoio {

class TelaX11 {
 public:
  static bool existe() { return ::access("/usr/bin/Xvfb", X_OK) == 0; }

  TelaX11() = default;
  ~TelaX11() { parar(); }
  // The server is killed, as a crash would end it.
  void parar() {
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
  bool iniciar() {
    int p[2];
    if (::pipe(p) != 0) return false;
    ::fcntl(p[0], F_SETFD, FD_CLOEXEC);  // only the write end goes to the server
    pid_ = lancar(
        {"/usr/bin/Xvfb", "-displayfd", std::to_string(p[1]), "-nolisten", "tcp", "-screen", "0", "640x480x24"}, {});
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

 private:
  pid_t pid_ = 0;
  std::string nome_;
};

}  // namespace apoio
