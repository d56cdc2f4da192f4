// The widget process started as a child with pipes, as the host runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "nucleo/widget/pipe.h"

// POSIX leaves this declaration to the program. Passing it on gives the child this process's
// environment, including the Qt platform that main() sets.
extern char** environ;

namespace {

// Runs this same test program again with "--widget", which main() handles before GoogleTest
// starts. It owns the parent's ends of two pipes, wired to the child's standard input and output,
// and the child's process id.
class Filho {
 public:
  Filho() {
    int entrada[2], saida[2];
    if (pipe(entrada) != 0 || pipe(saida) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    // The child must not keep the parent's ends: with its own copy of the write end open, it would
    // never see the end of its input.
    posix_spawn_file_actions_addclose(&acoes, entrada[1]);
    posix_spawn_file_actions_addclose(&acoes, saida[0]);
    char exe[] = "/proc/self/exe";
    char arg[] = "--widget";
    char* args[] = {exe, arg, nullptr};
    if (posix_spawn(&pid_, exe, &acoes, nullptr, args, environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&acoes);
    // Likewise the parent drops the child's ends, so that a read reports the end of the stream
    // once the child is gone.
    close(entrada[0]);
    close(saida[1]);
    escrita_ = entrada[1];
    leitura_ = saida[0];
    // Writing to a child that has died then fails with an error that enviar reports, instead of
    // killing the whole test program.
    signal(SIGPIPE, SIG_IGN);
  }
  ~Filho() {
    if (escrita_ >= 0) close(escrita_);
    close(leitura_);
    // Once esperar has reaped the child, its id may belong to another process and must not be
    // signalled.
    if (pid_ > 0 && !terminou_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void enviar(const json::Valor& m, const std::string& payload = {}) {
    // The frame must go out in a single write. A failed ASSERT leaves only this method, so the
    // calling test carries on with the failure recorded.
    const auto q = widget::montar_quadro(m, payload);
    ASSERT_EQ(write(escrita_, q.data(), q.size()), static_cast<ssize_t>(q.size()));
  }
  void fechar_entrada() {
    close(escrita_);
    // Keeps the destructor from closing the descriptor a second time.
    escrita_ = -1;
  }
  // The next message, waiting at most 20 s.
  std::optional<json::Valor> receber() {
    auto ler = [this](char* destino, size_t n) {
      size_t lidos = 0;
      // A pipe may hand over fewer bytes than asked for. Timeout, error and end of stream all
      // return false, which receber turns into nullopt.
      while (lidos < n) {
        pollfd p{leitura_, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) return false;
        const ssize_t r = read(leitura_, destino + lidos, n - lidos);
        if (r <= 0) return false;
        lidos += static_cast<size_t>(r);
      }
      return true;
    };
    auto m = widget::ler_quadro(ler);
    if (!m) return std::nullopt;
    return m->json;
  }
  // Messages of other types read on the way are dropped and cannot be asked for later.
  std::optional<json::Valor> receber_tipo(std::string_view t) {
    while (auto m = receber())
      if ((*m)["t"] == t) return m;
    return std::nullopt;
  }
  // Polls for up to 400 * 50 ms = 20 s. Returns the exit code, -1 if the child did not exit
  // normally, or -2 if it is still running, in which case the destructor kills it.
  int esperar() {
    int estado = 0;
    for (int i = 0; i < 400; ++i) {
      if (waitpid(pid_, &estado, WNOHANG) == pid_) {
        terminou_ = true;
        return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
      }
      usleep(50'000);
    }
    return -2;
  }

 private:
  pid_t pid_ = -1;
  int escrita_ = -1;
  int leitura_ = -1;
  bool terminou_ = false;
};

TEST(ProcessoWidget, ProntoQuadrosPedidosESair) {
  Filho f;
  const auto pronto = f.receber();
  ASSERT_TRUE(pronto);
  EXPECT_EQ((*pronto)["t"], "pronto");
  f.enviar({{"t", "est"}, {"est", {{"titulo", "Faixa"}, {"tocando", true}, {"barras", {0.5, 0.8, 0.3}}}}});
  f.enviar({{"t", "cfg"}, {"op", {{"titulo", true}, {"x", 400}, {"y", 300}}}});
  // The first frame reports its period; the cover and the title are asked of the host.
  std::optional<json::Valor> ritmo;
  bool capa = false, titulo = false;
  // The three messages may come in any order with others between them, so up to 40 are read and
  // each find is remembered.
  for (int i = 0; i < 40 && !(ritmo && capa && titulo); ++i) {
    const auto m = f.receber();
    ASSERT_TRUE(m);
    if ((*m)["t"] == "ritmo" && !ritmo) ritmo = m;
    capa |= (*m)["t"] == "pede" && (*m)["tipo"] == "capa";
    titulo |= (*m)["t"] == "pede" && (*m)["tipo"] == "titulo";
  }
  ASSERT_TRUE(ritmo);
  EXPECT_EQ((*ritmo)["ms"], 22);
  EXPECT_TRUE(capa && titulo);
  f.enviar({{"t", "asset"}, {"chave", "x"}, {"tipo", "fonte"}, {"h", json::Valor::object()}});
  const auto erro = f.receber_tipo("erro");
  ASSERT_TRUE(erro);
  EXPECT_EQ((*erro)["msg"], "asset desconhecido: fonte");
  f.enviar({{"t", "sair"}});
  // Exit code 0 also shows that the unknown asset was only reported and did not end the process.
  EXPECT_EQ(f.esperar(), 0);
}

TEST(ProcessoWidget, FimDaEntradaTermina) {
  Filho f;
  // Waits for the first message, so the input is closed on a process that is already up.
  ASSERT_TRUE(f.receber());
  f.fechar_entrada();
  EXPECT_EQ(f.esperar(), 0);
}

}  // namespace
