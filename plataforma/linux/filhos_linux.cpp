#include "plataforma/linux/filhos_linux.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

extern char** environ;

namespace plataforma::nativo {

namespace {

void fechar(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

class EntradaLinux final : public EntradaFilho {
 public:
  explicit EntradaLinux(int fd) : fd_(fd) {}
  ~EntradaLinux() override { fechar(fd_); }

  // A write to a pipe whose reader has gone raises SIGPIPE, which would end
  // the whole program: the signal is blocked on this thread for the write
  // and a pending one is taken away before the mask is restored.
  bool escrever(const char* dados, std::size_t n) override {
    sigset_t pipe_sig, anterior;
    sigemptyset(&pipe_sig);
    sigaddset(&pipe_sig, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_sig, &anterior);
    bool ok = true;
    std::size_t feitos = 0;
    while (feitos < n) {
      const ssize_t r = ::write(fd_, dados + feitos, n - feitos);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        ok = false;
        break;
      }
      feitos += static_cast<std::size_t>(r);
    }
    if (!ok && errno == EPIPE) {
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_sig, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
    return ok;
  }

 private:
  int fd_;
};

class SaidaLinux final : public SaidaFilho {
 public:
  explicit SaidaLinux(int fd) : fd_(fd) {}
  ~SaidaLinux() override { fechar(fd_); }
  std::size_t ler(char* destino, std::size_t n) override {
    for (;;) {
      const ssize_t r = ::read(fd_, destino, n);
      if (r < 0 && errno == EINTR) continue;
      return r <= 0 ? 0 : static_cast<std::size_t>(r);
    }
  }

 private:
  int fd_;
};

class FilhoLinux final : public Filho {
 public:
  explicit FilhoLinux(pid_t pid) : pid_(pid) {}
  // An unreaped child would stay a zombie: reap it when it has ended.
  ~FilhoLinux() override { terminou(); }

  bool terminou() override {
    std::lock_guard g(trava_);
    if (colhido_) return true;
    int estado = 0;
    const pid_t r = ::waitpid(pid_, &estado, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) colhido_ = true;
    return colhido_;
  }

  void terminar(uint32_t) override {
    // Linux has no exit code for a killed process; SIGKILL cannot be refused.
    std::lock_guard g(trava_);
    if (colhido_) return;
    ::kill(pid_, SIGKILL);
    int estado = 0;
    while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
    }
    colhido_ = true;
  }

 private:
  std::mutex trava_;
  pid_t pid_;
  bool colhido_ = false;
};

}  // namespace

std::optional<std::string> ProcessosFilhosLinux::executavel_proprio() {
  std::string b(4096, '\0');
  const auto n = ::readlink("/proc/self/exe", b.data(), b.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= b.size()) return std::nullopt;
  b.resize(static_cast<std::size_t>(n));
  return b;
}

std::optional<FilhoIniciado> ProcessosFilhosLinux::iniciar(const std::string& programa,
                                                           const std::vector<std::string>& argumentos,
                                                           const std::string& log_erros) {
  int entrada[2] = {-1, -1}, saida[2] = {-1, -1};
  // Close-on-exec everywhere, so no other child inherits our ends; the
  // dup2 of the file actions clears it on the child's 0, 1 and 2.
  if (::pipe2(entrada, O_CLOEXEC) != 0) return std::nullopt;
  if (::pipe2(saida, O_CLOEXEC) != 0) {
    fechar(entrada[0]);
    fechar(entrada[1]);
    return std::nullopt;
  }
  int log = ::open(log_erros.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (log < 0) log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, entrada[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
  if (log >= 0) posix_spawn_file_actions_adddup2(&acoes, log, STDERR_FILENO);

  std::vector<std::string> textos{programa};
  textos.insert(textos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& t : textos) argv.push_back(t.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int erro = ::posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  fechar(entrada[0]);
  fechar(saida[1]);
  fechar(log);
  if (erro != 0) {
    fechar(entrada[1]);
    fechar(saida[0]);
    return std::nullopt;
  }
  FilhoIniciado f;
  f.processo = std::make_unique<FilhoLinux>(pid);
  f.entrada = std::make_unique<EntradaLinux>(entrada[1]);
  f.saida = std::make_unique<SaidaLinux>(saida[0]);
  return f;
}

}  // namespace plataforma::nativo
