// A downloaded update installed by the Linux shell: a program of the system
// starts, made executable and without the Windows installer's switches, and
// the program quits for it; any other file goes to the desktop's handler and
// the program goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/main/shell_qt.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/eventos.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

namespace fs = std::filesystem;
using controlador::TipoEventoUi;

// The first line a started program or the fake desktop handler wrote, waited for.
std::string esperar_linhas(const fs::path& arquivo) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(arquivo) && std::chrono::steady_clock::now() < fim)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream f(arquivo);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(InstalarAtualizacao, SoUmProgramaDoSistemaComecaEOProgramaSai) {
  apoio::MaquinaTemporaria m;
  const fs::path pasta = m.raiz() / "baixados";
  const fs::path bin = m.raiz() / "bin";
  fs::create_directories(pasta);
  fs::create_directories(bin);
  // The desktop's handler: records what it was asked to open.
  const fs::path abertos = m.raiz() / "abertos.txt";
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << abertos.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string antes = path ? path : "";
  ::setenv("PATH", (bin.string() + ":" + antes).c_str(), 1);

  const fs::path argumentos = m.raiz() / "argumentos.txt";
  struct Caso {
    const char* nome;
    std::string conteudo;
    bool programa;
  };
  std::string elf;
  {
    std::ifstream f("/bin/true", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    elf = s.str();
  }
  const Caso casos[] = {
      {"pravex-3.1.0.run",
       "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > '" + argumentos.string() + ".tmp' && mv '" + argumentos.string() +
           ".tmp' '" + argumentos.string() + "'\n",
       true},
      {"pravex-3.1.0", elf, true},
      {"PRAVEX-Setup-3.1.0.exe", "MZ\x90\x00", false},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    const fs::path arquivo = pasta / k.nome;
    std::ofstream(arquivo, std::ios::binary) << k.conteudo;
    fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write);

    auto sistema = m.sistema();
    sistema.shell = std::make_shared<app::main::ShellLinux>();
    auto montagem = controlador::montar(std::move(sistema), json::Valor::object(), [] {});
    auto& c = montagem.controlador;
    c.atualizador.atualizacao = json::Valor{{"estado", "baixando"}, {"versao", "3.1.0"}};
    controlador::tratar_evento(c, controlador::evento::DownloadConcluido{arquivo.string()});

    const bool executavel = (fs::status(arquivo).permissions() & fs::perms::owner_exec) != fs::perms::none;
    EXPECT_EQ(executavel, k.programa);
    ASSERT_EQ(c.fila_ui.size(), k.programa ? 1u : 0u);
    if (k.programa) {
      EXPECT_EQ(c.fila_ui[0].tipo, TipoEventoUi::sair);
      EXPECT_EQ(c.atualizador.atualizacao["estado"], "instalando");
    } else {
      EXPECT_EQ(c.atualizador.atualizacao["estado"], "disponivel");
      EXPECT_EQ(esperar_linhas(abertos), "file://" + arquivo.string() + "\n");
    }
  }
  // The script ran with no argument at all: none of the installer's switches.
  EXPECT_EQ(esperar_linhas(argumentos), "[]\n");
  ::setenv("PATH", antes.c_str(), 1);
}

}  // namespace
