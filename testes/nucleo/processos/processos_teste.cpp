/*
 * Checks how processes are named, identified, matched to windows and compared by owner, all
 * against a simulated process table. Each test fills its own table first and then queries it, so
 * nothing depends on what the real machine is running. The same pid links the parts: a window
 * refers to a process by pid, and the name and identity come from that process's path and command
 * line. Pids that were never added check the empty answers.
 */
#include <gtest/gtest.h>

#include "nucleo/apps/identidade.h"
#include "nucleo/processos/processos.h"
#include "plataforma/simulada/processos_simulados.h"

namespace {

TEST(Processos, NomeEIdentidade) {
  // An empty linha stands for a command line that cannot be read. The expected nome is the last
  // path component in lower case, and identidade equals it unless a Java or FiveM rule replaces
  // it.
  struct Caso {
    std::string caminho;
    std::optional<std::string> linha;
    std::optional<std::string> nome;
    std::string identidade;
  };
  // Java programs share one executable name, so the command line decides, ignoring case:
  // ".MineCraft" gives minecraft.java. FiveM goes by file name, and needs both the GTAProcess part
  // and the .exe ending. The last two rows cover a path without a backslash and lower-casing
  // beyond ASCII.
  const Caso casos[] = {
      {"C:\\Program Files\\Discord\\Discord.exe", std::nullopt, "discord.exe", "discord.exe"},
      {"C:\\Java\\bin\\javaw.exe", "\"javaw\" -jar C:\\X\\.MineCraft\\launcher.jar", "javaw.exe", "minecraft.java"},
      {"C:\\Java\\bin\\java.exe", "java -cp LunarClient.jar", "java.exe", "minecraft.java"},
      {"C:\\Java\\bin\\javaw.exe", "javaw -jar Badlion.jar", "javaw.exe", "minecraft.java"},
      {"C:\\Java\\bin\\javaw.exe", "javaw -jar RuneLite.jar", "javaw.exe", "runelite.java"},
      {"C:\\Java\\bin\\javaw.exe", "javaw -jar outro.jar", "javaw.exe", "javaw.exe"},
      // Another user's or an elevated Java: the memory cannot be read.
      {"C:\\Java\\bin\\javaw.exe", std::nullopt, "javaw.exe", "javaw.exe"},
      {"C:\\Java\\bin\\javaw.exe", "", "javaw.exe", "javaw.exe"},
      {"C:\\FiveM\\FiveM_b2944_GTAProcess.exe", std::nullopt, "fivem_b2944_gtaprocess.exe", "fivem.gta"},
      {"C:\\FiveM\\FiveM.exe", std::nullopt, "fivem.exe", "fivem.exe"},
      {"C:\\FiveM\\FiveM_GTAProcess.bin", std::nullopt, "fivem_gtaprocess.bin", "fivem_gtaprocess.bin"},
      {"SEM-BARRA.EXE", std::nullopt, "sem-barra.exe", "sem-barra.exe"},
      {"C:\\Jogos\\ÉPICO.EXE", std::nullopt, "épico.exe", "épico.exe"},
  };
  plataforma::simulada::ProcessosSimulados p;
  // Incremented before use, so the 13 cases take pids 101 to 113 and 9999 stays unknown.
  uint32_t pid = 100;
  for (const auto& c : casos) {
    p.adicionar(++pid, c.caminho, c.linha);
    EXPECT_EQ(processos::caminho_exe(p, pid), c.caminho);
    EXPECT_EQ(processos::nome_exe(p, pid), c.nome) << c.caminho;
    // nome is dereferenced here, so every case must supply one.
    EXPECT_EQ(processos::identidade_app(p, pid, *c.nome), c.identidade) << c.caminho;
    auto r = apps::identificar_processo(p, pid);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->identidade, c.identidade);
    EXPECT_EQ(r->caminho, c.caminho);
  }
  EXPECT_FALSE(processos::nome_exe(p, 9999));
  EXPECT_FALSE(apps::identificar_processo(p, 9999));
  EXPECT_EQ(processos::identidade_app(p, 9999, ""), "");
}

TEST(Processos, JanelasDeApps) {
  plataforma::simulada::ProcessosSimulados p;
  p.adicionar(1, "C:\\A\\Spotify.exe");
  p.adicionar(2, "C:\\Windows\\explorer.exe");
  p.adicionar(3, "C:\\Windows\\System32\\ApplicationFrameHost.exe");
  p.adicionar(4, "C:\\Program Files\\WindowsApps\\Calc\\CalculatorApp.exe");
  p.adicionar(5, "C:\\B\\Tool.exe");
  p.adicionar(6, "C:\\C\\Spotify.exe");
  p.adicionar(7, "C:\\Pravex\\PRAVEX.exe");
  p.adicionar(8, "C:\\Pravex\\pravex-novo.exe");
  p.definir_atual(8);  // this program, under another name
  using J = plataforma::JanelaTopo;
  // Of these windows just two programs survive. Explorer is shell, and pids 7 and 8 are this
  // program under its usual and its current name. The frame host counts through the other process
  // among its children, so {3, 4} yields pid 4 and {3} yields nothing. Tool.exe has four windows,
  // each failing a different condition.
  p.adicionar_janela(J{0, 1, true, "Spotify", false, false, {}});
  p.adicionar_janela(J{0, 2, true, "Área de Trabalho", false, false, {}});
  p.adicionar_janela(J{0, 3, true, "Calculadora", false, false, {3, 4}});
  p.adicionar_janela(J{0, 3, true, "Quadro vazio", false, false, {3}});
  p.adicionar_janela(J{0, 5, true, "Ferramenta", false, true, {}});
  p.adicionar_janela(J{0, 5, true, "Dono", true, false, {}});
  p.adicionar_janela(J{0, 5, false, "Invisível", false, false, {}});
  p.adicionar_janela(J{0, 5, true, "", false, false, {}});
  p.adicionar_janela(J{0, 6, true, "Outro Spotify", false, false, {}});
  p.adicionar_janela(J{0, 7, true, "PRAVEX", false, false, {}});
  p.adicionar_janela(J{0, 8, true, "PRAVEX novo", false, false, {}});
  const apps::ExclusaoShell exclusao(p);
  // Keyed by executable name, so the two Spotify paths share one entry and the first window's path
  // stays.
  const apps::MapaJanelas esperado = {{"calculatorapp.exe", "C:\\Program Files\\WindowsApps\\Calc\\CalculatorApp.exe"},
                                      {"spotify.exe", "C:\\A\\Spotify.exe"}};
  EXPECT_EQ(apps::janelas_de_apps(p, exclusao), esperado);
  std::vector<plataforma::JanelaTopo> lista;
  // The call returns true even for windows it does not keep. Matching is by executable name, so
  // both Spotify installations are collected, in window order.
  for (const auto& j : p.janelas()) EXPECT_TRUE(apps::coletar_janelas_exe(p, j, "spotify.exe", lista));
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0].titulo, "Spotify");
  EXPECT_EQ(lista[1].titulo, "Outro Spotify");
}

TEST(Processos, DonoDoProcesso) {
  plataforma::simulada::ProcessosSimulados p;
  p.adicionar(1, "C:\\a.exe", std::nullopt, "ana");
  p.adicionar(2, "C:\\b.exe", std::nullopt, "ana");
  p.adicionar(3, "C:\\c.exe", std::nullopt, "bruno");
  // Owners are compared for equality alone: pids 1 and 2 share a user, pid 3 has another, and the
  // unknown pid 4 has none.
  EXPECT_EQ(apps::sid_dono(p, 1), apps::sid_dono(p, 2));
  EXPECT_NE(apps::sid_dono(p, 1), apps::sid_dono(p, 3));
  EXPECT_FALSE(apps::sid_dono(p, 4));
}

}  // namespace
