/*
 * Runs the shell launcher against a simulated shell that returns a chosen result code, then checks
 * which work area is picked among an optional front monitor, an optional primary one and the whole
 * screen.
 */
#include <gtest/gtest.h>

#include "nucleo/sistema/shell.h"
#include "plataforma/simulada/shell_simulado.h"

namespace {

using plataforma::Retangulo;

TEST(ExecutarShell, SucessoAcimaDe32) {
  plataforma::simulada::ShellSimulado shell;
  for (const auto& [resultado, ok] :
       std::vector<std::pair<int64_t, bool>>{{42, true}, {33, true}, {32, false}, {5, false}}) {
    // The pair 33 and 32 pins the limit: success needs a result strictly above 32.
    shell.definir_resultado(resultado);
    EXPECT_EQ(sistema::executar_shell(&shell, "runas", "C:\\x\\Editor.exe", "-a", "C:\\x", 1), ok) << resultado;
  }
  EXPECT_EQ(shell.chamadas().back(),
            (plataforma::simulada::ChamadaShell{"runas", "C:\\x\\Editor.exe", "-a", "C:\\x", 1}));
  EXPECT_FALSE(sistema::executar_shell(nullptr, "open", "https://exemplo", std::nullopt, std::nullopt, 1));
}

TEST(AreaDeTrabalho, MonitorDaFrenteDepoisPrimarioDepoisTela) {
  const Retangulo frente{1920, 0, 3840, 1040}, primario{0, 0, 1920, 1040}, tela{0, 0, 1920, 1080};
  EXPECT_EQ(sistema::escolher_area_de_trabalho(frente, primario, tela).esquerda, 1920);
  EXPECT_EQ(sistema::escolher_area_de_trabalho(std::nullopt, primario, tela).baixo, 1040);
  // Left and right are both 5, so the zero width makes the front rectangle count as absent.
  EXPECT_EQ(sistema::escolher_area_de_trabalho(Retangulo{5, 5, 5, 900}, primario, tela).direita, 1920);  // empty
  EXPECT_EQ(sistema::escolher_area_de_trabalho(std::nullopt, std::nullopt, tela).baixo, 1080);
}

}  // namespace
