#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/main/shell_qt.h"
#include "nucleo/comum/ids.h"

namespace {

namespace fs = std::filesystem;

class ShellLinux : public testing::Test {
 protected:
  void SetUp() override {
    pasta = fs::temp_directory_path() / ("pravex-shell-" + ids::hex_aleatorio(6));
    fs::create_directories(pasta);
    script = pasta / "mostrar_argumentos";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$PWD/args.txt.tmp\" && mv \"$PWD/args.txt.tmp\" "
                             "\"$PWD/args.txt\"\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(pasta, ec);
  }
  // The started program's output, waited for (it runs on its own).
  std::string argumentos() {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(pasta / "args.txt") && std::chrono::steady_clock::now() < fim)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream f(pasta / "args.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path pasta, script;
  app::main::ShellLinux shell;
};

TEST_F(ShellLinux, ProgramaComParametrosSemInterpretador) {
  // Quoting groups, but ";" and the rest reach the program as plain text:
  // no shell ever runs the parameters.
  EXPECT_GT(shell.executar("open", script.string(), R"("a b" c;touch x $(id))", pasta.string(), 1), 32);
  EXPECT_EQ(argumentos(), "a b\nc;touch\nx\n$(id)\n");
  EXPECT_FALSE(fs::exists(pasta / "x"));
}

TEST_F(ShellLinux, FalhasComOsCodigosDoShell) {
  EXPECT_EQ(shell.executar("open", (pasta / "nao_existe").string(), std::nullopt, std::nullopt, 1), 2);
  EXPECT_EQ(shell.executar("open", "", std::nullopt, std::nullopt, 1), 2);
  EXPECT_EQ(shell.executar("print", script.string(), std::nullopt, std::nullopt, 1), 31);
  EXPECT_EQ(shell.executar("open", "programa-que-nao-existe-pravex", std::nullopt, std::nullopt, 1), 2);
  // A document that is not a program cannot be "run as" anything.
  std::ofstream(pasta / "nota.txt") << "x";
  EXPECT_EQ(shell.executar("runas", (pasta / "nota.txt").string(), std::nullopt, std::nullopt, 1), 5);
  EXPECT_FALSE(shell.iniciar_processo((pasta / "nao_existe").string(), {}));
}

TEST_F(ShellLinux, IniciarProcessoComArgumentos) {
  std::error_code ec;
  fs::current_path(pasta, ec);
  ASSERT_FALSE(ec);
  EXPECT_TRUE(shell.iniciar_processo(script.string(), {"um; dois", "três"}));
  EXPECT_EQ(argumentos(), "um; dois\ntrês\n");
  fs::current_path(fs::temp_directory_path(), ec);
}

TEST(AreaDeTrabalho, DaTelaPrincipalSemJanelaEmFoco) {
  const auto a = app::main::area_de_trabalho();
  EXPECT_LT(a.esquerda, a.direita);
  EXPECT_LT(a.topo, a.baixo);
  EXPECT_EQ(app::main::destruir_janela(nullptr), 0);
}

}  // namespace
