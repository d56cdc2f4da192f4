#include <gtest/gtest.h>
#include <sys/mman.h>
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
  outro->reiniciar();
  EXPECT_FALSE(e->sinalizado());
  shm_unlink(("/pravex-" + std::to_string(getuid()) + "-PRAVEX_sair_teste_" + std::to_string(getpid())).c_str());
}

class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta_ = std::filesystem::temp_directory_path() / ("pravex_xdg_" + std::to_string(getpid()));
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
  EXPECT_EQ(ini.ler("PRAVEX"), "\"/x/\\$HOME\\\"\\`a\\`\\\\100%%\"");
  EXPECT_TRUE(ini.remover("PRAVEX"));
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  EXPECT_FALSE(ini.ler("PRAVEX"));
}

}  // namespace
