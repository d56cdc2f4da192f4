/*
 * Checks when the entry that starts the program with the system is created, rewritten or left out.
 * The first test runs the start-up check over a table of cases, each on a fresh temporary machine
 * prepared with an install folder, a flag and existing entries, then compares the entries, the
 * flag in memory and the saved configuration. The second switches the entry on and off directly.
 */
#include <gtest/gtest.h>

#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/autostart.h"
#include "nucleo/json/valores.h"
#include "nucleo/sistema/autostart.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using plataforma::RaizRegistro;

constexpr const char* chave_desinstalar =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{C4A7E1F2-5B3D-4E8A-9F60-2D7B1A3C9E54}_is1";
constexpr const char* programa = "C:\\Program Files\\PRAVEX\\pravex.exe";
// The path is quoted because it contains spaces; unquoted, the command line could be split at the
// first one.
constexpr const char* entrada = "\"C:\\Program Files\\PRAVEX\\pravex.exe\" --minimizado";

// In flag, antes and depois, nullopt means not present. The loop only asks whether antes is set
// and then writes the old path itself, so changing that text alone changes nothing.
struct Caso {
  const char* nome;
  const char* instalada;             // InstallLocation
  std::optional<bool> flag;          // autostart_padrao_aplicado
  std::optional<std::string> antes;  // "PRAVEX" before the start
  bool antigo;                       // the legacy entry exists
  std::optional<std::string> depois;
  bool flag_depois;
};

TEST(Autostart, VerificacaoNaPartida) {
  // The flag says that the default was already applied. A missing entry with the flag set is
  // therefore the user's choice and stays missing, while an entry with an old path, or the legacy
  // one, shows that autostart was on and gives way to the current entry. A copy running outside
  // the install folder adds nothing; that folder is compared without regard to case or trailing
  // backslashes.
  const std::vector<Caso> casos = {
      {"primeira_partida_da_pasta_instalada", "C:\\Program Files\\PRAVEX", std::nullopt, std::nullopt, false, entrada,
       true},
      {"copia_de_outra_pasta", "D:\\Outro", std::nullopt, std::nullopt, false, std::nullopt, false},
      {"pasta_com_barra_e_outra_caixa", "c:\\program files\\pravex\\\\", std::nullopt, std::nullopt, false, entrada,
       true},
      {"usuario_apagou_a_entrada", "C:\\Program Files\\PRAVEX", true, std::nullopt, false, std::nullopt, true},
      {"entrada_antiga_reescrita", "C:\\Program Files\\PRAVEX", true, "\"C:\\velho\\pravex.exe\" --minimizado", false,
       entrada, true},
      {"valor_legado_removido", "C:\\Program Files\\PRAVEX", true, std::nullopt, true, entrada, true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    apoio::MaquinaTemporaria m;
    m.maquina().registro().definir_texto(RaizRegistro::maquina_local, chave_desinstalar, "InstallLocation",
                                         caso.instalada);
    auto& ini = m.maquina().inicializacao();
    if (caso.antes) ini.gravar("PRAVEX", "C:\\velho\\pravex.exe", {"--minimizado"});
    if (caso.antigo) ini.gravar(std::string(sistema::nome_inicializacao_antigo), "x", {});
    config::Configuracao cfg = config::Configuracao::object();
    if (caso.flag) cfg["autostart_padrao_aplicado"] = *caso.flag;
    auto c = std::move(controlador::montar(m.sistema(), cfg, [] {}).controlador);
    controlador::verificar_autostart(c, std::string(programa));
    const auto entradas = ini.entradas();
    const auto it = entradas.find("PRAVEX");
    EXPECT_EQ(it == entradas.end() ? std::nullopt : std::optional<std::string>(it->second), caso.depois);
    EXPECT_FALSE(entradas.contains(std::string(sistema::nome_inicializacao_antigo)));
    EXPECT_EQ(json::verdadeiro(json::membro(c.config, "autostart_padrao_aplicado")), caso.flag_depois);
    const bool salvou =
        m.ler(config::caminho_config(*m.sistema().ambiente)).find("autostart_padrao_aplicado") != std::string::npos;
    // !caso.flag asks whether the flag was absent, not whether it was false. A save is expected
    // only when this start set the flag: yes in the first case, no where it was already there.
    EXPECT_EQ(salvou, caso.flag_depois && !caso.flag);
  }
}

TEST(Autostart, LigarEDesligar) {
  apoio::MaquinaTemporaria m;
  const auto s = m.sistema();
  // Switching on needs the program's path for the entry; switching off works without it.
  EXPECT_FALSE(sistema::definir_inicializacao(s, true, std::nullopt));
  EXPECT_TRUE(sistema::definir_inicializacao(s, true, std::string(programa)));
  EXPECT_TRUE(sistema::ler_inicializacao(s, "PRAVEX"));
  EXPECT_TRUE(sistema::definir_inicializacao(s, false, std::nullopt));
  EXPECT_FALSE(sistema::ler_inicializacao(s, "PRAVEX"));
  EXPECT_TRUE(sistema::definir_inicializacao(s, false, std::nullopt));  // none there: still success
  m.maquina().inicializacao().falhar(true);
  EXPECT_FALSE(sistema::definir_inicializacao(s, true, std::string(programa)));
}

}  // namespace
