#pragma once
// A private session bus for tests (dbus-daemon on a socket in a folder of
// its own) and test players on it (tocador_mpris.py), each a process whose
// standard input takes changes and whose standard output lists the methods
// called on it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

#include "apoio/esperar.h"
#include "comum/ids.h"

namespace apoio {

extern "C" char** environ;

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
    daemon_ = lancar(args, nullptr, nullptr);
    return daemon_ > 0 && ate([&] { return std::filesystem::exists(pasta_ / "bus"); });
  }

  std::string endereco() const { return "unix:path=" + (pasta_ / "bus").string(); }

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
  // `capa` and `entrada` may be "-" (none); `status` is "Playing", "Paused"…
  Tocador* tocador(const std::string& nome, const std::string& titulo, const std::string& artista,
                   const std::string& capa, const std::string& status, const std::string& entrada = "-") {
    auto t = std::make_unique<Tocador>();
    int para_ele[2], dele[2];
    if (::pipe2(para_ele, O_CLOEXEC) != 0 || ::pipe2(dele, O_CLOEXEC) != 0) return nullptr;
    const std::string script = (std::filesystem::path(PRAVEX_APOIO) / "tocador_mpris.py").string();
    t->pid_ = lancar({"/usr/bin/python3", script, nome, titulo, artista, capa, status, entrada}, para_ele, dele);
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
  pid_t lancar(const std::vector<std::string>& args, int* entrada, int* saida) {
    std::vector<char*> a;
    for (const auto& s : args) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + endereco(), "PATH=/usr/bin:/bin",
                                          "HOME=" + pasta_.string()};
    std::vector<char*> e;
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    if (entrada)
      posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
    else
      posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    if (saida)
      posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    else
      posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t p = 0;
    const int r = ::posix_spawn(&p, a[0], &acoes, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&acoes);
    return r == 0 ? p : 0;
  }

  std::filesystem::path pasta_;
  pid_t daemon_ = 0;
  std::vector<std::unique_ptr<Tocador>> tocadores_;
};

}  // namespace apoio
