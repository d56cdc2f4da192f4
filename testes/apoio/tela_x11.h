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
    const std::string fd = std::to_string(p[1]);
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd,  "-nolisten",
                                     "tcp",           "-screen",    "0", "640x480x24"};
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    char* env[] = {nullptr};
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addclose(&acoes, p[0]);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    const int r = ::posix_spawn(&pid_, a[0], &acoes, nullptr, a.data(), env);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(p[1]);
    if (r != 0) {
      ::close(p[0]);
      pid_ = 0;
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
