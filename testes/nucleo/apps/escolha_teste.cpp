/*
 * Builds the list of audio targets offered for a channel on a simulated machine and checks its
 * groups, order, labels and the names and paths it records. The fixture loads a JSON description,
 * takes the system interfaces from it and builds the audio engine on them. The tests then change
 * the machine or the configuration and call `listar`, which passes the same configuration and
 * description cache each time, so a later call in a test sees what an earlier one stored.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "nucleo/apps/escolha.h"
#include "nucleo/comum/ids.h"
#include "plataforma/simulada/maquina.h"

namespace apps {
// GoogleTest finds this printer by argument-dependent lookup, so it has to live in the namespace
// of `EntradaAlvo`. Group headers carry no value and print as "-".
void PrintTo(const EntradaAlvo& e, std::ostream* os) { *os << (e.valor ? *e.valor : "-") << " | " << e.rotulo; }
}  // namespace apps

namespace {

using apps::EntradaAlvo;
using plataforma::simulada::Maquina;

// Each process covers one case. Pids 50 and 51 share an executable and must merge into one row,
// and pid 20 has no window, only an inactive session, yet counts as open. Explorer, the volume
// mixer, another user's process, the updater, semdesc.exe and the current process must not appear
// in the list. cs2.exe has no description either, but is listed under a known name.
const char* descricao = R"json({
  "ambiente": {"WINDIR": "C:\\WINDOWS"},
  "audio": {"saida": [{"id": "{s}.{1}", "padrao": true, "sessoes": [
    {"pid": 0, "estado": "ativa"}, {"pid": 10, "estado": "ativa"}, {"pid": 20, "estado": "inativa"}]}]},
  "processos": [
    {"pid": 10, "caminho": "C:\\Apps\\Spotify\\Spotify.exe", "janela": "Spotify"},
    {"pid": 20, "caminho": "C:\\Apps\\Discord\\Discord.exe"},
    {"pid": 30, "caminho": "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", "janela": "Nova guia"},
    {"pid": 40, "caminho": "C:\\Windows\\explorer.exe", "janela": "Área de Trabalho"},
    {"pid": 50, "caminho": "C:\\Games\\Steam\\steam.exe"},
    {"pid": 51, "caminho": "C:\\Games\\Steam\\steam.exe"},
    {"pid": 60, "caminho": "C:\\Windows\\System32\\sndvol.exe"},
    {"pid": 70, "caminho": "C:\\Outro\\outro.exe", "usuario": "bruno"},
    {"pid": 80, "caminho": "C:\\Apps\\Steam\\SteamUpdater.exe"},
    {"pid": 90, "caminho": "C:\\Apps\\semdesc.exe"},
    {"pid": 95, "caminho": "C:\\Games\\CS2\\cs2.exe"},
    {"pid": 99, "caminho": "C:\\Apps\\Ferramenta.exe"},
    {"pid": 4242, "caminho": "C:\\Apps\\PRAVEX\\pravex.exe"}
  ],
  "janelas_processos": [{"pid": 99, "titulo": "Paleta", "ferramenta": true}],
  "processo_atual": 4242,
  "executaveis": {
    "C:\\Apps\\Spotify\\Spotify.exe": {"descricao": "Spotify"},
    "C:\\Games\\Steam\\steam.exe": {"descricao": "Steam Client Bootstrapper"},
    "C:\\Windows\\System32\\sndvol.exe": {"descricao": "Volume Mixer"},
    "C:\\Outro\\outro.exe": {"descricao": "Outro"},
    "C:\\Apps\\Steam\\SteamUpdater.exe": {"descricao": "Updater"},
    "C:\\Apps\\Ferramenta.exe": {"descricao": "Ferramenta"}
  }
})json";

class Escolha : public ::testing::Test {
 protected:
  // The order matters: the machine needs its folder, `s_` comes from the loaded machine, and
  // `motor_`, default-constructed until here, is rebuilt on `s_`. The random suffix keeps
  // concurrent runs out of each other's folder.
  void SetUp() override {
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-escolha-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<Maquina>(raiz_);
    ASSERT_TRUE(maquina_->carregar(nlohmann::json::parse(descricao)));
    s_ = maquina_->sistema();
    motor_ = audio::MotorAudio(s_);
  }
  void TearDown() override { std::filesystem::remove_all(raiz_); }
  // What the call records lands in `config_` itself, which starts as an empty object; the tests
  // read it back from there.
  apps::ListaAlvos listar(const std::array<std::string, 4>& alvos) {
    return apps::listar_alvos_canal(s_, motor_, config_["nomes"], config_["caminhos"], alvos, cache_);
  }

  std::filesystem::path raiz_;
  std::unique_ptr<Maquina> maquina_;
  plataforma::Sistema s_;
  audio::MotorAudio motor_;
  json::Valor config_ = json::Valor::object();
  apps::CacheDescricoes cache_;
};

TEST_F(Escolha, GruposEOrdem) {
  // The closed app is chosen on two channels but must give one row, while master and the system
  // sounds already have fixed rows and gain no second one.
  auto l = listar({"app:fechado.exe", "app:#sistema", "app:fechado.exe", "master"});
  // Apps are ordered by label, not identity: chrome.exe comes after discord.exe because it reads
  // "Google Chrome". The note marks the two apps that have a session, even Discord's inactive one.
  const std::vector<EntradaAlvo> esperado = {
      {std::nullopt, "APPS ABERTOS"},
      {"app:discord.exe", "Discord   \u266A"},
      {"app:chrome.exe", "Google Chrome"},
      {"app:spotify.exe", "Spotify   \u266A"},
      {std::nullopt, "SISTEMA"},
      {"master", "Volume geral"},
      {"mic", "Microfone"},
      {"foco", "App em foco"},
      {"app:#sistema", "Sons do sistema"},
      {"nenhum", "Nenhum"},
      {std::nullopt, "EM SEGUNDO PLANO"},
      {"app:cs2.exe", "Counter-Strike 2"},
      {"app:ferramenta.exe", "Ferramenta"},  // its only window is a tool window
      {"app:steam.exe", "Steam"},
      {std::nullopt, "ESCOLHIDOS (FECHADOS)"},
      {"app:fechado.exe", "Fechado"},
  };
  EXPECT_EQ(l.entradas, esperado);
  EXPECT_TRUE(l.config_alterada);
  EXPECT_EQ(config_["nomes"]["steam.exe"], "Steam");
  EXPECT_EQ(config_["caminhos"]["steam.exe"], "C:\\Games\\Steam\\steam.exe");
  // The path is recorded even though Discord's executable has no description.
  EXPECT_EQ(config_["caminhos"]["discord.exe"], "C:\\Apps\\Discord\\Discord.exe");
  // No running process backs the closed app, so its label is made up for the row and not stored.
  EXPECT_FALSE(config_["nomes"].contains("fechado.exe"));
  // Nothing changed meanwhile: the second build writes nothing.
  EXPECT_FALSE(listar({"nenhum", "nenhum", "nenhum", "nenhum"}).config_alterada);
  // A name changed meanwhile is recorded again from the executable.
  config_["nomes"]["spotify.exe"] = "Asas";
  EXPECT_TRUE(listar({"nenhum", "nenhum", "nenhum", "nenhum"}).config_alterada);
  EXPECT_EQ(config_["nomes"]["spotify.exe"], "Spotify");
}

TEST_F(Escolha, SistemaSempreAparece) {
  maquina_->processos().limpar();
  maquina_->audio().limpar();
  auto l = listar({"app:#sistema", "nenhum", "app:", "mic"});
  // Six is the header plus five fixed rows. "app:" has an empty identity and adds neither a row
  // nor a group for closed apps. The assertion also guards the index below.
  ASSERT_EQ(l.entradas.size(), 6u);
  EXPECT_EQ(l.entradas[0].rotulo, "SISTEMA");
  EXPECT_FALSE(l.config_alterada);
}

TEST_F(Escolha, RotulosRepetidosLevamAIdentidade) {
  // Two different identities share the known name "GTA V", and pids 31 and 33 run the same one.
  maquina_->processos().adicionar(31, "C:\\Games\\GTA\\GTA5.exe");
  maquina_->processos().adicionar(32, "C:\\Games\\GTA\\GTA5_Enhanced.exe");
  maquina_->processos().adicionar(33, "C:\\Games\\GTA\\GTA5.exe");
  for (uint32_t pid : {31u, 32u, 33u}) maquina_->processos().adicionar_janela({0, pid, true, "GTA", false, false, {}});
  auto l = listar({"nenhum", "nenhum", "nenhum", "nenhum"});
  auto a = std::find(l.entradas.begin(), l.entradas.end(), EntradaAlvo{"app:gta5.exe", "GTA V"});
  ASSERT_NE(a, l.entradas.end());
  // The first row keeps the plain label and the next one with that label gets its identity in
  // parentheses, so a user can tell them apart.
  EXPECT_EQ(*(a + 1), (EntradaAlvo{"app:gta5_enhanced.exe", "GTA V (gta5_enhanced.exe)"}));
  // One identity, one row, whatever the number of its windows.
  EXPECT_EQ(std::count_if(l.entradas.begin(), l.entradas.end(),
                          [](const EntradaAlvo& e) { return e.valor == "app:gta5.exe"; }),
            1);
}

}  // namespace
