/*
 * Checks how an app's display name, its label in a list and the path of its executable are worked
 * out from its identity, its version description and the configuration. Inputs are built by hand
 * from simulated resources and small JSON maps, without a whole machine. The caller owns the state
 * that links calls: a description cache for the name lookups, and the set of labels already used,
 * which makes the order of the label calls matter.
 */
#include <gtest/gtest.h>

#include "nucleo/apps/nomes.h"
#include "plataforma/simulada/recursos_simulados.h"

namespace {

using plataforma::simulada::ExecutavelSimulado;
using plataforma::simulada::RecursosSimulados;

ExecutavelSimulado com_descricao(std::optional<std::string> d) {
  ExecutavelSimulado e;
  e.descricao = std::move(d);
  return e;
}

TEST(NomesApps, NomeAmigavel) {
  RecursosSimulados r;
  // A known name beats the description: this must still read "Discord".
  r.definir("C:\\x\\discord.exe", com_descricao("Chat de voz"));
  r.definir("C:\\x\\editor.exe", com_descricao("  Editor de Texto Grande \0\0"));
  // Both trailing words are dropped, "Client" and then the "Shipping" joined to the name, leaving
  // "Jogo".
  r.definir("C:\\x\\jogo.exe", com_descricao("JogoShipping Client"));
  // A description that looks like a version field is rejected and the name comes from the
  // identity, giving "Ver".
  r.definir("C:\\x\\ver.exe", com_descricao("FileVersion 1.0"));
  // The limit is inclusive: 41 characters are rejected in favour of the identity, 40 are kept.
  r.definir("C:\\x\\longo.exe", com_descricao(std::string(41, 'a')));
  r.definir("C:\\x\\quarenta.exe", com_descricao(std::string(40, 'b')));
  r.definir("C:\\x\\ctrl.exe", com_descricao("Tab\tnome"));
  // U+0085 is a control character outside ASCII, so checking only for bytes below 0x20 would let
  // it through.
  r.definir("C:\\x\\c1.exe", com_descricao("Nome\u0085"));
  r.definir("C:\\x\\vazio.exe", com_descricao("   "));
  struct Caso {
    std::string identidade;
    std::optional<std::string> caminho;
    std::string nome;
  };
  // Rows without a path show the name made from the identity alone. Build suffixes go with any of
  // the separators shown, or with none as in "xshipping", but stay when nothing would be left, as
  // in "shipping.exe" and "-shipping.exe". Only the first letter is raised, and "ß" becomes two
  // letters.
  const Caso casos[] = {
      {"discord.exe", "C:\\x\\discord.exe", "Discord"},
      {"minecraft.java", std::nullopt, "Minecraft"},
      {"editor.exe", "C:\\x\\editor.exe", "Editor de Texto Grande"},
      {"jogo.exe", "C:\\x\\jogo.exe", "Jogo"},
      {"ver.exe", "C:\\x\\ver.exe", "Ver"},
      {"longo.exe", "C:\\x\\longo.exe", "Longo"},
      {"quarenta.exe", "C:\\x\\quarenta.exe", std::string(40, 'b')},
      {"ctrl.exe", "C:\\x\\ctrl.exe", "Ctrl"},
      {"c1.exe", "C:\\x\\c1.exe", "C1"},
      {"vazio.exe", "C:\\x\\vazio.exe", "Vazio"},
      {"palworld-win64-shipping.exe", std::nullopt, "Palworld"},
      {"meujogo-win64-shipping.exe", std::nullopt, "Meujogo"},
      {"outro_wingdk_shipping.exe", std::nullopt, "Outro"},
      {"coisa win32 shipping.exe", std::nullopt, "Coisa"},
      {"xshipping.exe", std::nullopt, "X"},
      {"shipping.exe", std::nullopt, "Shipping"},
      {"-shipping.exe", std::nullopt, "-shipping"},
      {"#sistema", std::nullopt, "Sons do sistema"},
      {"ßeta.exe", std::nullopt, "SSeta"},
      {"sem-exe", std::nullopt, "Sem-exe"},
  };
  apps::CacheDescricoes cache;
  for (const auto& c : casos) EXPECT_EQ(apps::nome_amigavel(r, cache, c.identidade, c.caminho), c.nome) << c.identidade;
}

TEST(NomesApps, DescricaoLidaUmaVezPorCaminho) {
  RecursosSimulados r;
  r.definir("C:\\x\\a.exe", com_descricao("A"));
  apps::CacheDescricoes cache;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(apps::descricao_arquivo(r, cache, "C:\\x\\a.exe"), "A");
    EXPECT_FALSE(apps::descricao_arquivo(r, cache, "C:\\x\\nada.exe"));  // absent results are kept too
    EXPECT_FALSE(apps::descricao_arquivo(r, cache, ""));
  }
  // Nine calls cost two reads: one for the file with a description and one for the missing one.
  // The empty path never reaches the resources.
  EXPECT_EQ(r.leituras_versao(), 2);
}

TEST(NomesApps, RotulosUnicosComNota) {
  const auto nomes = json::Valor::parse(R"({"a.exe": "Player", "b.exe": "Player", "c.exe": ""})");
  const json::Valor nenhum = json::Valor::object();
  const apps::MapasApps config{nomes, nenhum};
  // This set carries over between the calls below: "a.exe" claims "Player", so "b.exe" must add
  // its identity.
  std::unordered_set<std::string> usados;
  const std::set<std::string> com_audio = {"b.exe"};
  EXPECT_EQ(apps::rotulo_app(usados, com_audio, config, "a.exe"), "Player");
  EXPECT_EQ(apps::rotulo_app(usados, com_audio, config, "b.exe"), "Player (b.exe)   \u266A");
  // An empty configured name counts as missing, and the label falls back to the identity.
  EXPECT_EQ(apps::rotulo_app(usados, com_audio, config, "c.exe"), "C");
  // The display name is lower case and ignores labels in use. With no configured name it is the
  // whole identity, extension included.
  EXPECT_EQ(apps::nome_exibicao_app(config, "a.exe"), "player");
  EXPECT_EQ(apps::nome_exibicao_app(config, "C.exe"), "c.exe");
}

TEST(NomesApps, CaminhoDoAlvo) {
  // No system is needed, since only the engine's map of paths is consulted.
  audio::MotorAudio motor;
  motor.caminhos = {{"spotify.exe", "C:\\motor\\spotify.exe"},
                    {"minecraft.java", "C:\\Java\\javaw.exe"},
                    {"x.exe", "C:\\motor\\x.exe"}};
  const auto caminhos = json::Valor::parse(R"({
      "x.exe": "C:\\cfg\\x.exe", "y.exe": "",
      "minecraft.exe": "C:\\Games\\Minecraft.exe", "tlauncher.exe": "C:\\T\\tlauncher.exe",
      "runelite.exe": ""})");
  const json::Valor nenhum = json::Valor::object();
  const apps::MapasApps config{nenhum, caminhos};
  EXPECT_EQ(apps::caminho_exe_alvo(config, motor, "app:spotify.exe"), "C:\\motor\\spotify.exe");
  // The configuration wins when both sides know the path; spotify.exe above is known only to the
  // engine.
  EXPECT_EQ(apps::caminho_exe_alvo(config, motor, "app:x.exe"), "C:\\cfg\\x.exe");
  // An empty configured path counts as none, and the engine has no entry to fall back on.
  EXPECT_FALSE(apps::caminho_exe_alvo(config, motor, "app:y.exe"));
  EXPECT_FALSE(apps::caminho_exe_alvo(config, motor, "app:"));
  EXPECT_FALSE(apps::caminho_exe_alvo(config, motor, "master"));
  // The launcher preferred first wins over the runtime's own path.
  EXPECT_EQ(apps::caminho_exe_alvo(config, motor, "app:minecraft.java"), "C:\\Games\\Minecraft.exe");
  // The launcher's entry is empty and the engine knows no path for this identity, so nothing is
  // left to return.
  EXPECT_FALSE(apps::caminho_exe_alvo(config, motor, "app:runelite.java"));
}

}  // namespace
