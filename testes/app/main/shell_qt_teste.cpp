/*
 * Starts real programs through the Linux shell layer and judges each start by its return code and
 * by the file the started script leaves behind. The fixture writes a small script that records its
 * arguments in its working directory, and argumentos() polls for that record, since the child runs
 * on its own. A test must therefore make the fixture's folder the child's working directory, by
 * parameter or by changing its own. Later tests go through desktop entries, PATH and a macro run
 * by the controller, so both the shell and its callers are checked for refused programs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/main/shell_qt.h"
#include "nucleo/comum/ids.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/macros/documento.h"
#include "nucleo/macros/execucao.h"
#include "plataforma/linux/nativo.h"
#include "testes/apoio/dados_xdg.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

namespace fs = std::filesystem;

class ShellLinux : public testing::Test {
 protected:
  void SetUp() override {
    pasta = fs::temp_directory_path() / ("pravex-shell-" + ids::hex_aleatorio(6));
    fs::create_directories(pasta);
    script = pasta / "mostrar_argumentos";
    // The script writes to a temporary name and then renames it, so the poll on args.txt never
    // sees a half-written file. The stream is a temporary, closed at the end of this statement,
    // before anything runs the script.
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
    // After ten seconds without the file the read yields an empty string, so a start that failed
    // shows up as a mismatch instead of a hang.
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
  // The working directory is this folder, so a shell treating ";" as a separator would have run
  // "touch x" and left the file here.
  EXPECT_FALSE(fs::exists(pasta / "x"));
}

TEST_F(ShellLinux, FalhasComOsCodigosDoShell) {
  // Codes follow Windows' ShellExecute: above 32 means started, 2 is a file not found, 5 access
  // denied and 31 no association for the verb.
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
  // iniciar_processo is given no folder here, so the child inherits this process's, and the script
  // writes there.
  fs::current_path(pasta, ec);
  ASSERT_FALSE(ec);
  EXPECT_TRUE(shell.iniciar_processo(script.string(), {"um; dois", "três"}));
  EXPECT_EQ(argumentos(), "um; dois\ntrês\n");
  // Leaves the folder before TearDown deletes it, or later tests would start in a directory that
  // no longer exists.
  fs::current_path(fs::temp_directory_path(), ec);
}

// Programs named the Linux way: an executable path, a command on PATH and a
// desktop entry (its Exec line, no shell) pass a macro's check and start;
// what this machine cannot start is refused with the macro's error.
TEST_F(ShellLinux, MacroIniciaEntradaDeDesktopEComandoDoPath) {
  apoio::DadosXdg xdg;
  const fs::path bin = pasta / "bin";
  fs::create_directories(bin);
  fs::copy_file(script, bin / "pravex-comando");
  const char* path = std::getenv("PATH");
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string antes = path ? path : "";
  ::setenv("PATH", (bin.string() + ":" + antes).c_str(), 1);
  // The quotes keep "com espaço" as one argument. %U stands for URLs to open; none are given, so
  // it adds no argument and two lines are expected below.
  xdg.entrada("pravex-marca",
              "Type=Application\nName=Marca\nExec=\"" + script.string() + "\" --de-entrada \"com espaço\" %U\n");
  xdg.entrada("pravex-sem-programa", "Type=Application\nName=Nada\nExec=programa-que-nao-existe-pravex\n");
  struct Caso {
    std::string caminho;
    bool aceito;
  } casos[] = {
      {script.string(), true},
      {"pravex-comando", true},
      {"pravex-marca", true},
      {"pravex-marca.desktop", true},
      {(xdg.raiz() / "dados/applications/pravex-marca.desktop").string(), true},
      {"C:\\Jogos\\jogo.exe", true},  // the ending alone decides a Windows form
      {"pravex-sem-programa", false},
      {"programa-que-nao-existe-pravex", false},
      {pasta.string(), false},
      {(pasta / "nao_existe").string(), false},
  };
  plataforma::nativo::RelogioNativo relogio;
  for (const auto& caso : casos) {
    const json::Valor acao = {{"tipo", "abrir_app"}, {"params", {{"caminho", caso.caminho}}}};
    const auto r = macros::validar_acao(acao, relogio, &shell);
    EXPECT_EQ(r.has_value(), caso.aceito) << caso.caminho;
    // EXPECT_EQ does not stop the test, so the error is read only when there really is one.
    if (!caso.aceito && !r) {
      EXPECT_EQ(r.error(), "escolha um programa (.exe) ou atalho (.lnk)");
    }
  }

  std::error_code ec;
  fs::current_path(pasta, ec);
  ASSERT_FALSE(ec);
  EXPECT_GT(shell.executar("", "pravex-marca", std::nullopt, std::nullopt, 1), 32);
  EXPECT_EQ(argumentos(), "--de-entrada\ncom espaço\n");
  // Without this removal argumentos() would find the previous run's file at once and return old
  // output.
  fs::remove(pasta / "args.txt");
  EXPECT_GT(shell.executar("", "pravex-comando", std::nullopt, std::nullopt, 1), 32);
  // With no arguments printf still applies its format once, to an empty string, which leaves a
  // single newline.
  EXPECT_EQ(argumentos(), "\n");
  fs::remove(pasta / "args.txt");
  EXPECT_TRUE(shell.iniciar_processo("pravex-marca.desktop", {}));
  EXPECT_EQ(argumentos(), "--de-entrada\ncom espaço\n");
  EXPECT_EQ(shell.executar("", "pravex-sem-programa", std::nullopt, std::nullopt, 1), 2);
  fs::current_path(fs::temp_directory_path(), ec);
  ::setenv("PATH", antes.c_str(), 1);
}

// A program the system refuses to start (one argument past the kernel's
// 128 KiB per argument: E2BIG) is a failure, and a macro step that starts
// it fails with it, instead of reporting "concluída".
TEST_F(ShellLinux, ProgramaQueOSistemaRecusaFalhaAEtapaDaMacro) {
  apoio::DadosXdg xdg;
  // 200000 bytes in one argument, against a limit of 131072.
  xdg.entrada("pravex-longo",
              "Type=Application\nName=Longo\nExec=\"" + script.string() + "\" " + std::string(200000, 'a') + "\n");
  EXPECT_LE(shell.executar("", "pravex-longo", std::nullopt, std::nullopt, 1), 32);

  apoio::MaquinaTemporaria m;
  auto s = m.sistema();
  // The fixture owns the shell, so the deleter does nothing; the controller is a local of the test
  // and is gone before the fixture is.
  s.shell = std::shared_ptr<plataforma::Shell>(&shell, [](plataforma::Shell*) {});
  auto c = std::move(controlador::montar(s, config::Configuracao::object(), [] {}).controlador);
  c.macros_atalhos.estado_macro = macros::estado_ocioso(m.maquina().relogio());
  c.macros_atalhos.macros =
      json::Valor::array({{{"id", "m"},
                           {"nome", "Longa"},
                           {"acoes", {{{"id", "a"}, {"tipo", "abrir_app"}, {"params", {{"caminho", "pravex-longo"}}}}}},
                           {"config", {{"repeticoes", 1}, {"habilitada", true}}}}});
  controlador::executar_macro(c, "m");
  // The bound of three steps turns a macro that never ends into a failed state check instead of an
  // endless loop.
  for (int passo = 0; passo < 3 && macros::macro_ativa(c.macros_atalhos.estado_macro); ++passo)
    controlador::passo_macro(c);
  EXPECT_EQ(c.macros_atalhos.estado_macro.estado["estado"], "error");
  // Steps are counted from 1 in the log: the macro's sole action is "etapa 1".
  EXPECT_NE(m.ler(apoio::arquivo_log)
                .find("[macro] \u201cLonga\u201d: etapa 1: não foi possível abrir o programa: pravex-longo"),
            std::string::npos)
      << m.ler(apoio::arquivo_log);
  EXPECT_FALSE(fs::exists(pasta / "args.txt"));
}

TEST(AreaDeTrabalho, DaTelaPrincipalSemJanelaEmFoco) {
  const auto a = app::main::area_de_trabalho();
  // Strict comparisons ask for a non-empty area without depending on the screen size of the
  // machine.
  EXPECT_LT(a.esquerda, a.direita);
  EXPECT_LT(a.topo, a.baixo);
  EXPECT_EQ(app::main::destruir_janela(nullptr), 0);
}

}  // namespace
