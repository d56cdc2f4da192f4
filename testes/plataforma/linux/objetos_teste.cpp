/*
 * Exercises named mutexes, named events and the autostart entry against real processes, folders
 * and environment variables. The mutex and event tests open one name several times, in the same
 * process, in a forked child or under another XDG_RUNTIME_DIR, and check what the later opening
 * sees of the earlier one. The autostart test writes a command, then checks both the desktop file
 * and the command read back from it. Environment variables belong to the whole process, so they
 * are set before the calls that depend on them.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plataforma/linux/nativo.h"
#include "plataforma/linux/objetos_linux.h"

namespace {

using plataforma::nativo::InicializacaoLinux;
using plataforma::nativo::ObjetosLinux;

// Names unique to this run, so parallel runs do not meet.
std::string nome(const std::string& base) { return "Local\\" + base + "_teste_" + std::to_string(getpid()); }

TEST(ObjetosLinux, MutexExisteEnquantoUmaAlcaEstiverAberta) {
  ObjetosLinux o;
  auto primeiro = o.criar_mutex(nome("PRAVEX_instancia_unica"));
  ASSERT_TRUE(primeiro.alca);
  EXPECT_FALSE(primeiro.ja_existia);
  auto segundo = o.criar_mutex(nome("PRAVEX_instancia_unica"));
  ASSERT_TRUE(segundo.alca);
  EXPECT_TRUE(segundo.ja_existia);
  // Both handles must go before the third creation: with either still open the name would live on
  // and ja_existia would be true.
  segundo.alca.reset();
  primeiro.alca.reset();
  auto terceiro = o.criar_mutex(nome("PRAVEX_instancia_unica"));
  EXPECT_FALSE(terceiro.ja_existia);
}

TEST(ObjetosLinux, MutexVistoDeOutroProcesso) {
  ObjetosLinux o;
  const std::string n = nome("PRAVEX_outro");  // before the fork: the name holds our pid
  auto meu = o.criar_mutex(n);
  ASSERT_TRUE(meu.alca);
  const pid_t filho = fork();
  if (filho == 0) {
    ObjetosLinux f;
    auto r = f.criar_mutex(n);
    // The exit status carries the child's result: 2 for no handle, 1 for a mutex that looked new,
    // 0 for one already there. _exit skips the exit handlers and buffered output inherited from
    // the parent.
    _exit(!r.alca ? 2 : r.ja_existia ? 0 : 1);
  }
  int status = 0;
  waitpid(filho, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ObjetosLinux, EventoManualEntreProcessos) {
  ObjetosLinux o;
  const std::string n = nome("PRAVEX_sair");
  // Opening does not create: a name without an event gives null.
  EXPECT_EQ(o.abrir_evento(n + "_nenhum"), nullptr);
  auto e = o.criar_evento(n);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->sinalizado());
  const pid_t filho = fork();
  if (filho == 0) {
    ObjetosLinux f;
    auto aberto = f.abrir_evento(n);
    _exit(aberto && aberto->sinalizar() ? 0 : 1);
  }
  int status = 0;
  waitpid(filho, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(e->sinalizado());
  EXPECT_TRUE(e->sinalizado());    // manual reset: a test does not consume it
  auto outro = o.criar_evento(n);  // opens the same record
  ASSERT_TRUE(outro);
  EXPECT_TRUE(outro->sinalizado());
  // The state belongs to the name, not to the handle, so a reset through outro shows through e.
  outro->reiniciar();
  EXPECT_FALSE(e->sinalizado());
}

// A copy with another runtime folder is another session: it holds its own
// single-copy lock, so it must not answer (or send) this one's events either.
TEST(ObjetosLinux, EventosEMutexTemOEscopoDaPastaDeExecucao) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("pravex_escopo_" + std::to_string(getpid()));
  fs::create_directories(base / "a");
  fs::create_directories(base / "b");
  fs::permissions(base / "a", fs::perms::owner_all);
  fs::permissions(base / "b", fs::perms::owner_all);
  const char* antes = std::getenv("XDG_RUNTIME_DIR");
  // Copied because a later setenv may invalidate the pointer from getenv. After that antes only
  // tells an unset variable from an empty one.
  const std::string anterior = antes ? antes : "";
  const std::string n = nome("PRAVEX_sair");

  ObjetosLinux o;
  // The object o was built before this change and serves both folders, so the variable has to
  // count at each call, not at construction.
  setenv("XDG_RUNTIME_DIR", (base / "a").c_str(), 1);
  auto mutex_a = o.criar_mutex(n);
  auto evento_a = o.criar_evento(n);
  ASSERT_TRUE(mutex_a.alca && evento_a);
  // Signalled here so that the unsignalled event found under b proves to be a different one.
  ASSERT_TRUE(evento_a->sinalizar());

  setenv("XDG_RUNTIME_DIR", (base / "b").c_str(), 1);
  EXPECT_EQ(o.abrir_evento(n), nullptr);
  auto mutex_b = o.criar_mutex(n);
  EXPECT_FALSE(mutex_b.ja_existia);
  auto evento_b = o.criar_evento(n);
  ASSERT_TRUE(evento_b);
  EXPECT_FALSE(evento_b->sinalizado());

  setenv("XDG_RUNTIME_DIR", (base / "a").c_str(), 1);
  auto de_novo = o.abrir_evento(n);
  ASSERT_TRUE(de_novo);
  EXPECT_TRUE(de_novo->sinalizado());

  if (antes)
    setenv("XDG_RUNTIME_DIR", anterior.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(base);
}

class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta_ = std::filesystem::temp_directory_path() / ("pravex_xdg_" + std::to_string(getpid()));
    // A process with the same pid may have left this folder; the first read must find no entry.
    std::filesystem::remove_all(pasta_);
    setenv("XDG_CONFIG_HOME", pasta_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(pasta_); }
  std::filesystem::path pasta_;
};

TEST_F(Autostart, EntradaXdgGravadaLidaERemovida) {
  auto s = plataforma::nativo::criar_sistema_local();
  ASSERT_TRUE(s.inicializacao);
  auto& ini = *s.inicializacao;
  EXPECT_FALSE(ini.ler("PRAVEX"));
  EXPECT_TRUE(ini.remover("PRAVEX"));  // absent is no failure
  ASSERT_TRUE(ini.gravar("PRAVEX", "/opt/pra vex/pravex", {"--minimizado"}));
  const auto arquivo = pasta_ / "autostart" / "PRAVEX.desktop";
  std::ifstream f(arquivo);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_NE(ss.str().find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  EXPECT_EQ(ini.ler("PRAVEX"), "\"/opt/pra vex/pravex\" \"--minimizado\"");
  // Characters the Exec line reserves cannot change the command.
  ASSERT_TRUE(ini.gravar("PRAVEX", "/x/$HOME\"`a`\\100%", {}));
  // The text stored is /x/$HOME"`a`\100%. A backslash goes before the dollar sign, the quote, each
  // backtick and the backslash, and the percent sign is doubled.
  EXPECT_EQ(ini.ler("PRAVEX"), "\"/x/\\$HOME\\\"\\`a\\`\\\\100%%\"");
  EXPECT_TRUE(ini.remover("PRAVEX"));
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  EXPECT_FALSE(ini.ler("PRAVEX"));
}

}  // namespace
