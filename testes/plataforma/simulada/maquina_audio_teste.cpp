/*
 * Checks the simulated machine through the program's own audio, application and equalizer code. A
 * loaded description gives a system, the system feeds an audio engine, and the sessions gathered
 * in that engine then serve the volume, foreground and target queries. Another test feeds in
 * malformed descriptions, and the last one reads the real /proc before laying the simulated
 * machine over the local system.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "nucleo/apps/escolha.h"
#include "nucleo/audio/dispositivos.h"
#include "nucleo/audio/motor.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/comum/ids.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/equalizador/apo.h"
#include "nucleo/registro/registro.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/simulada/maquina.h"

namespace {

using plataforma::simulada::Maquina;

class MaquinaAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-maq-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<Maquina>(raiz_);
  }
  void TearDown() override { std::filesystem::remove_all(raiz_); }
  std::filesystem::path raiz_;
  std::unique_ptr<Maquina> maquina_;
};

// The built-in machine is plausible end to end: the program has devices,
// sessions, applications and a working Equalizer APO to show.
TEST_F(MaquinaAudio, MaquinaPadraoDeUmaPontaAOutra) {
  ASSERT_TRUE(maquina_->carregar(Maquina::descricao_padrao()));
  const auto s = maquina_->sistema();
  audio::MotorAudio motor(s);
  // This must run before the checks below, because the foreground lookup is handed motor.sessoes
  // and the target list is handed the engine.
  audio::atualizar_sessoes(motor);
  ASSERT_EQ(motor.sessoes.size(), 4u);
  EXPECT_EQ(motor.sessoes[0].nome, "spotify.exe");
  EXPECT_EQ(motor.sessoes[2].nome, "#sistema");
  EXPECT_EQ(audio::ler_volume_alvo(motor, audio::alvo_saida), 79);
  // The number picks the direction: 0 stands for outputs and 1 for inputs, which is why the next
  // line expects a microphone.
  EXPECT_EQ(audio::listar_dispositivos(*s.audio, 0).size(), 2u);
  EXPECT_EQ(audio::dispositivo_padrao(*s.audio, 1)->nome, "Microfone (HyperX Cloud II)");
  EXPECT_EQ(controlador::app_em_foco(*s.processos, motor.sessoes), "chrome.exe");
  equalizador::EqualizadorApo apo{equalizador::achar_pasta_config(s), std::nullopt};
  EXPECT_EQ(apo.pasta_config, "C:\\Program Files\\EqualizerAPO\\config");
  EXPECT_EQ(equalizador::garantir_include(*s.arquivos, apo), equalizador::apo_ok);
  registro::VerificacaoApo v;
  EXPECT_FALSE(registro::dispositivo_sem_eq_apo(s, 2, v, 0.0));  // installed on the default output
  // Moves the default to the second output. The equalizer is installed on the first one only, so
  // the check below goes from reporting nothing to naming the new default.
  ASSERT_TRUE(audio::definir_dispositivo_padrao(*s.politica_audio, audio::listar_dispositivos(*s.audio, 0)[1].id));
  // The state filled by the first check is cleared, so the second one cannot answer from what was
  // learned about the earlier device.
  v = {};
  EXPECT_EQ(registro::dispositivo_sem_eq_apo(s, 2, v, 0.0), "Headset (HyperX Cloud II)");
  // config starts empty, so no names or paths are configured and the label "Steam" for steam.exe
  // has to come from elsewhere.
  json::Valor config = json::Valor::object();
  apps::CacheDescricoes cache;
  auto l = apps::listar_alvos_canal(s, motor, config["nomes"], config["caminhos"],
                                    {"master", "mic", "foco", "app:spotify.exe"}, cache);
  EXPECT_EQ(l.entradas.front().rotulo, "APPS ABERTOS");
  EXPECT_NE(std::find(l.entradas.begin(), l.entradas.end(), apps::EntradaAlvo{"app:steam.exe", "Steam"}),
            l.entradas.end());
}

TEST_F(MaquinaAudio, DescricoesErradasSaoRecusadas) {
  // The reasons for refusal include a wrong container, a missing id or pid, an unknown role or
  // state, sessions under an input, a registry path without a root and a fractional registry
  // value. A pid must also fit 32 bits: 99999999999 is above 4294967295, and -1 is below the
  // range.
  for (const char* d : {
           R"({"audio": []})",
           R"({"audio": {"saida": [{"nome": "sem id"}]}})",
           R"({"audio": {"saida": [{"id": "x", "padrao": ["nenhum"]}]}})",
           R"({"audio": {"entrada": [{"id": "x", "sessoes": []}]}})",
           R"({"audio": {"saida": [{"id": "x", "sessoes": [{"pid": -1}]}]}})",
           R"({"audio": {"saida": [{"id": "x", "sessoes": [{"pid": 1, "estado": "viva"}]}]}})",
           R"({"processos": [{"caminho": "C:\\a.exe"}]})",
           R"({"processos": [{"pid": 99999999999}]})",
           R"({"janela_frente": "chrome"})",
           R"({"executaveis": {"C:\\a.exe": {"icone": "azul"}}})",
           R"({"registro": {"SOFTWARE\\X": {}}})",
           R"({"registro": {"HKLM\\SOFTWARE\\X": {"v": 1.5}}})",
           R"({"equalizer_apo": {"instalado_em": ["semchave"]}})",
       }) {
    auto r = maquina_->carregar(nlohmann::json::parse(d));
    EXPECT_FALSE(r) << d;
    // EXPECT_FALSE does not stop the test, so error() is read only when there is one; asking a
    // successful result for its error would be undefined.
    if (!r) {
      EXPECT_FALSE(r.error().empty());
    }
  }
}

TEST(ProcessosLinux, OProprioProcessoVemDoProc) {
  auto s = plataforma::nativo::criar_sistema_local();
  const auto pid = static_cast<uint32_t>(::getpid());
  EXPECT_EQ(s.processos->processo_atual(), pid);
  auto caminho = s.processos->caminho_imagem(pid);
  ASSERT_TRUE(caminho);
  // canonical follows the /proc/self/exe link to the running binary, which must match the path
  // found by pid.
  EXPECT_EQ(*caminho, std::filesystem::canonical("/proc/self/exe").string());
  auto linha = s.processos->linha_comando(pid);
  ASSERT_TRUE(linha);
  // Ties the test to the name of its executable: renaming the binary makes this fail.
  EXPECT_NE(linha->find("teste_plataforma_simulada"), std::string::npos);
  EXPECT_TRUE(s.processos->sid_dono(pid));
  EXPECT_FALSE(s.processos->caminho_imagem(pid + 100000));
  // Over the simulated machine, the others are the simulated ones.
  const auto raiz = std::filesystem::temp_directory_path() / ("pravex-maq-" + ids::hex_aleatorio(6));
  {
    // The inner scope destroys this machine before its folder is removed below.
    Maquina m(raiz);
    ASSERT_TRUE(m.carregar(Maquina::descricao_padrao()));
    auto sobre = m.sistema_sobre(s);
    // Both sets of pids resolve through the combined system: the real one keeps its real path and
    // 3120 gives a simulated path, while the current process stays the real one.
    EXPECT_EQ(sobre.processos->caminho_imagem(pid), caminho);
    EXPECT_EQ(sobre.processos->caminho_imagem(3120), "C:\\Users\\usuario\\AppData\\Roaming\\Spotify\\Spotify.exe");
    EXPECT_EQ(sobre.processos->processo_atual(), pid);
  }
  std::filesystem::remove_all(raiz);
}

}  // namespace
