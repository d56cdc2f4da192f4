#pragma once
// A private session bus for tests (dbus-daemon on a socket in a folder of
// its own) and test players on it (tocador_mpris.py), each a process whose
// standard input takes changes and whose standard output lists the methods
// called on it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/comum/ids.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/lancar.h"

namespace apoio {

class BarramentoSessao {
 public:
  // dbus-daemon from the dbus package; the player needs python3-dbus and python3-gi.
  static std::string falta() {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) return "sem dbus-daemon (pacote dbus)";
    if (::access("/usr/bin/python3", X_OK) != 0 ||
        std::system("/usr/bin/python3 -c 'import dbus, gi.repository.GLib' 2>/dev/null") != 0)
      return "sem python3-dbus e python3-gi";
    return {};
  }

  BarramentoSessao() : pasta_(std::filesystem::temp_directory_path() / ("pravex-bus-" + ids::hex_aleatorio(6))) {
    std::filesystem::create_directories(pasta_);
  }
  ~BarramentoSessao() {
    for (auto& t : tocadores_) t->fechar();
    tocadores_.clear();
    if (daemon_ > 0) {
      ::kill(daemon_, SIGKILL);
      int st = 0;
      ::waitpid(daemon_, &st, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
  }
  BarramentoSessao(const BarramentoSessao&) = delete;
  BarramentoSessao& operator=(const BarramentoSessao&) = delete;

  bool iniciar() {
    const std::string a = "--address=unix:path=" + (pasta_ / "bus").string();
    std::vector<std::string> args = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", a};
    daemon_ = lancar(args);
    // The socket file appears when it is bound, a moment before the daemon
    // listens: ready is when a connection is taken.
    return daemon_ > 0 && ate([&] { return aceita_conexao(); });
  }

  // The daemon killed, as a crash would end it; the players on it go with
  // their connections. `iniciar` starts a new one on the same address.
  void parar() {
    tocadores_.clear();
    if (daemon_ > 0) {
      ::kill(daemon_, SIGKILL);
      int st = 0;
      ::waitpid(daemon_, &st, 0);
    }
    daemon_ = 0;
    std::error_code ec;
    std::filesystem::remove(pasta_ / "bus", ec);
  }

  std::string endereco() const { return "unix:path=" + (pasta_ / "bus").string(); }

 private:
  bool aceita_conexao() const {
    const std::string caminho = (pasta_ / "bus").string();
    sockaddr_un sa{};
    if (caminho.size() >= sizeof(sa.sun_path)) return false;
    sa.sun_family = AF_UNIX;
    caminho.copy(sa.sun_path, caminho.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0;
    ::close(fd);
    return ok;
  }

 public:
  class Tocador {
   public:
    // Sends one change line ("status Playing").
    void escrever(const std::string& linha) {
      const std::string l = linha + "\n";
      (void)!::write(entrada_, l.data(), l.size());
    }
    // The methods called so far, one per line.
    std::vector<std::string> chamadas() {
      ler_disponivel();
      std::lock_guard g(trava_);
      return linhas_;
    }
    bool espera_chamada(const std::string& c) {
      return ate([&] {
        for (const auto& l : chamadas())
          if (l == c) return true;
        return false;
      });
    }
    pid_t pid() const { return pid_; }
    void fechar() {
      if (pid_ <= 0) return;
      ::kill(pid_, SIGKILL);
      int st = 0;
      ::waitpid(pid_, &st, 0);
      ::close(entrada_);
      ::close(saida_);
      pid_ = 0;
    }
    ~Tocador() { fechar(); }

   private:
    friend class BarramentoSessao;
    void ler_disponivel() {
      char b[4096];
      ssize_t n;
      while ((n = ::read(saida_, b, sizeof b)) > 0) resto_.append(b, static_cast<size_t>(n));
      std::lock_guard g(trava_);
      for (size_t p; (p = resto_.find('\n')) != std::string::npos; resto_.erase(0, p + 1))
        linhas_.push_back(resto_.substr(0, p));
    }
    pid_t pid_ = 0;
    int entrada_ = -1, saida_ = -1;
    std::string resto_;
    std::mutex trava_;
    std::vector<std::string> linhas_;
  };

  // A player named org.mpris.MediaPlayer2.<nome>, once it owns its name.
  // `capa`, `entrada` and `identidade` may be "-" (none); `status` is
  // "Playing", "Paused"…
  Tocador* tocador(const std::string& nome, const std::string& titulo, const std::string& artista,
                   const std::string& capa, const std::string& status, const std::string& entrada = "-",
                   const std::string& identidade = "Tocador de teste") {
    auto t = std::make_unique<Tocador>();
    int para_ele[2], dele[2];
    if (::pipe2(para_ele, O_CLOEXEC) != 0 || ::pipe2(dele, O_CLOEXEC) != 0) return nullptr;
    const std::string script = (std::filesystem::path(PRAVEX_APOIO) / "tocador_mpris.py").string();
    t->pid_ = lancar({"/usr/bin/python3", script, nome, titulo, artista, capa, status, entrada, identidade},
                     para_ele[0], dele[1]);
    ::close(para_ele[0]);
    ::close(dele[1]);
    t->entrada_ = para_ele[1];
    t->saida_ = dele[0];
    ::fcntl(t->saida_, F_SETFL, O_NONBLOCK);
    if (t->pid_ <= 0 || !t->espera_chamada("pronto")) return nullptr;
    tocadores_.push_back(std::move(t));
    return tocadores_.back().get();
  }

 private:
  pid_t lancar(const std::vector<std::string>& args, int entrada = -1, int saida = -1) {
    return apoio::lancar(args,
                         {"DBUS_SESSION_BUS_ADDRESS=" + endereco(), "PATH=/usr/bin:/bin", "HOME=" + pasta_.string()},
                         entrada, saida);
  }

  std::filesystem::path pasta_;
  pid_t daemon_ = 0;
  std::vector<std::unique_ptr<Tocador>> tocadores_;
};

}  // namespace apoio
