// The services of real use on a machine whose systems are not there at the
// start: nothing invented, then the real ones from when they answer, empty
// again when they go away, back when they return. Real private servers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "nucleo/ajustes/linhas.h"
#include "nucleo/audio/motor.h"
#include "nucleo/comum/ids.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/comandos.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/pedidos.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tique.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/equalizador/apo.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/linux/procurados.h"
#include "plataforma/linux/pulse.h"
#include "testes/apoio/barramento_sessao.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/servidor_pulse.h"
#include "testes/apoio/trocas_thread.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// No display, no bus, no sound server but the addresses given (nothing
// listens there yet), an empty runtime folder, a data folder of its own.
class SistemaReal : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(pasta_ / "run");
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "PULSE_RUNTIME_PATH"}) unsetenv(v);
    setenv("XDG_RUNTIME_DIR", (pasta_ / "run").c_str(), 1);
    setenv("APPDATA", (pasta_ / "dados").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (pasta_ / "nenhum").string()).c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  // The controller over the real services, as the program builds it.
  controlador::Controlador& montar() {
    auto s = plataforma::nativo::criar_sistema();
    auto cfg = config::carregar(*s.arquivos, (pasta_ / "dados" / "config.json").string());
    montagem_.emplace(controlador::montar(std::move(s), std::move(cfg), [] {}));
    return montagem_->controlador;
  }
  nlohmann::json estado(controlador::Controlador& c) {
    audio::atualizar_sessoes(c.motor);  // the tick's rescan
    auto r = controlador::despachar_comando(c, "get_state", nlohmann::json::object());
    return r ? *r : nlohmann::json();
  }

  fs::path pasta_ = fs::temp_directory_path() / ("pravex-real-" + ids::hex_aleatorio(6));
  std::optional<controlador::Montagem> montagem_;
};

TEST_F(SistemaReal, SemServidoresOCelularNaoVeDispositivoEOApoNaoEstaInstalado) {
  auto& c = montar();
  std::this_thread::sleep_for(1500ms);  // past every service's first attempt
  const auto e = estado(c);
  EXPECT_EQ(e["output"]["name"], "");
  EXPECT_EQ(e["microphone"]["name"], "");
  EXPECT_EQ(e["microphone"]["mute"], false);
  EXPECT_EQ(e["applications"], nlohmann::json::array());
  EXPECT_EQ(c.sistema.midi->contar_entradas(), 0u);
  EXPECT_TRUE(c.sistema.midia->obter_gerenciador()->sessoes().empty());
  EXPECT_TRUE(c.sistema.janelas->listar().empty());
  EXPECT_FALSE(equalizador::achar_pasta_config(c.sistema));
}

// The settings page on Linux names no Windows nor its equalizer, in any tab.
TEST_F(SistemaReal, AjustesNaoFalamDoWindows) {
  auto& c = montar();
  const auto sem_windows = [](std::string t) {
    for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t.find("windows") == std::string::npos && t.find("apo") == std::string::npos;
  };
  for (int32_t aba = 0; aba <= 4; ++aba) {
    for (int32_t subaba = 0; subaba < (aba == 3 ? 3 : 1); ++subaba) {
      const auto p = ajustes::montar_linhas(controlador::vista_ajustes(c), {}, aba, subaba, false);
      EXPECT_TRUE(sem_windows(p.nota)) << p.nota;
      for (const auto& secao : p.secoes) {
        EXPECT_TRUE(sem_windows(secao.titulo)) << secao.titulo;
        for (const auto& l : secao.linhas) {
          EXPECT_TRUE(sem_windows(l.rotulo)) << l.rotulo;
          EXPECT_TRUE(sem_windows(l.ajuda)) << l.ajuda;
        }
      }
    }
  }
}

// The system sounds' session lasts from the server's stream-restore entry of
// the event role on: a channel on it plays only while an event sound does.
TEST_F(SistemaReal, SonsDoSistemaTocamSoComUmSomDeEvento) {
  if (!apoio::ServidorPulse::existe()) GTEST_SKIP() << "sem pulseaudio e pacat (pacotes pulseaudio, pulseaudio-utils)";
  apoio::ServidorPulse servidor;
  ASSERT_TRUE(servidor.iniciar());
  servidor.pactl("load-module module-stream-restore restore_device=false");
  setenv("PULSE_SERVER", servidor.endereco().c_str(), 1);
  auto& c = montar();
  c.config["canais"] = nlohmann::json::array({"app:#sistema", "nenhum", "nenhum", "nenhum"});
  const auto status = [&] {
    audio::atualizar_sessoes(c.motor);
    return controlador::frase_status(controlador::status_canal(c, 0));
  };
  // Until the engine sees the lasting session, then nothing plays in it.
  // Each look reads the sessions again: on a loaded machine the server's
  // entry can come after the engine's first reading.
  ASSERT_TRUE(apoio::ate(
      [&] {
        audio::atualizar_sessoes(c.motor);
        return audio::alvo_disponivel(c.motor, audio::alvo_sessao("#sistema"));
      },
      5s));
  EXPECT_EQ(status(), "○ Sem som agora");
  const pid_t evento = servidor.tocar_evento("saida_a", 880, 30000);
  EXPECT_TRUE(apoio::ate([&] { return status() == "● Tocando som agora"; }, 5s)) << status();
  servidor.parar_tocador(evento);
  EXPECT_TRUE(apoio::ate([&] { return status() == "○ Sem som agora"; }, 5s)) << status();
}

TEST_F(SistemaReal, ServidorDeSomQueChegaDepoisEUsadoPerdidoEAchadoDeNovo) {
  if (!apoio::ServidorPulse::existe()) GTEST_SKIP() << "sem pulseaudio e pacat (pacotes pulseaudio, pulseaudio-utils)";
  apoio::ServidorPulse servidor;
  setenv("PULSE_SERVER", servidor.endereco().c_str(), 1);
  auto& c = montar();
  // Reads never wait for the missing server.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(estado(c)["output"]["name"], "");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);

  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(servidor.iniciar());
  const auto chegou = std::chrono::steady_clock::now();
  EXPECT_TRUE(apoio::ate([&] { return estado(c)["output"]["name"] == "Saída A"; }, 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - chegou, 5s);
  EXPECT_EQ(estado(c)["microphone"]["name"], "Microfone A");
  ASSERT_TRUE(controlador::despachar_comando(c, "set_master_volume", {{"value", 0.5}}));
  EXPECT_NE(servidor.pactl("get-sink-volume saida_a").find("32768"), std::string::npos)
      << servidor.pactl("get-sink-volume saida_a");

  servidor.parar();
  EXPECT_TRUE(apoio::ate([&] { return estado(c)["output"]["name"] == ""; }, 5s));
  EXPECT_EQ(estado(c)["microphone"]["mute"], false);
  EXPECT_FALSE(controlador::despachar_comando(c, "set_master_volume", {{"value", 0.3}}));
  ASSERT_TRUE(servidor.iniciar());
  EXPECT_TRUE(apoio::ate([&] { return estado(c)["output"]["name"] == "Saída A"; }, 10s));
}

// The phone reads its state every 3 s while a tone plays: each reply, the
// first one too, carries the tone's level, though the program opens a
// meter's stream only while someone reads it.
TEST_F(SistemaReal, CelularLendoACada3sVeONivelDoTomTodaVez) {
  if (!apoio::ServidorPulse::existe()) GTEST_SKIP() << "sem pulseaudio e pacat (pacotes pulseaudio, pulseaudio-utils)";
  apoio::ServidorPulse servidor;
  ASSERT_TRUE(servidor.iniciar());
  const pid_t tocador = servidor.tocar("saida_a", 1000);
  {
    // The null sink lets a new tone reach its monitor only after a while:
    // an observer of its own waits for it, and its streams go with it.
    plataforma::nativo::OpcoesPulse o;
    o.servidor = servidor.endereco();
    auto observador = plataforma::nativo::criar_servicos_pulse(o);
    ASSERT_TRUE(observador);
    plataforma::Sistema s;
    s.audio = observador->audio;
    audio::MotorAudio motor(s);
    ASSERT_TRUE(apoio::ate([&] {
      std::this_thread::sleep_for(10ms);
      audio::atualizar_sessoes(motor);
      return audio::nivel_pico_alvo(motor, audio::alvo_saida) > 0.4f;
    }));
  }
  setenv("PULSE_SERVER", servidor.endereco().c_str(), 1);
  auto& c = montar();
  ASSERT_TRUE(apoio::ate(
      [&] {
        audio::atualizar_sessoes(c.motor);
        return c.motor.sessoes.size() == 1u;
      },
      5s));
  // Nobody has read the session's meter yet: the phone's first read opens it.
  for (int leitura = 0; leitura < 3; ++leitura) {
    SCOPED_TRACE(leitura);
    if (leitura > 0) std::this_thread::sleep_for(3s);
    auto [tx, rx] = comum::canal<controlador::RespostaComando>();
    controlador::notificar(c.notificador, controlador::evento::Comando{{tx, "get_state", nlohmann::json::object()}});
    // The UI thread's side: the tick runs at once, then when a task is due.
    std::optional<controlador::RespostaComando> r;
    const auto t0 = std::chrono::steady_clock::now();
    while (!(r = rx.tentar_receber()) && std::chrono::steady_clock::now() - t0 < 1s) {
      controlador::tique(c);
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(r && *r);
    const auto& apps = (**r)["applications"];
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0]["processId"], tocador);
    EXPECT_GT(apps[0]["level"].get<double>(), 0.4);
  }
}

TEST_F(SistemaReal, TocadoresDoBarramentoQueChegaDepoisEDoQueReinicia) {
  if (auto falta = apoio::BarramentoSessao::falta(); !falta.empty()) GTEST_SKIP() << falta;
  apoio::BarramentoSessao barramento;
  setenv("DBUS_SESSION_BUS_ADDRESS", barramento.endereco().c_str(), 1);
  auto midia = plataforma::nativo::midia_mpris_procurada();
  auto gerenciador = midia->obter_gerenciador();
  const auto titulo = [&]() -> std::string {
    auto s = gerenciador->sessao_atual();
    auto p = s ? s->propriedades() : std::nullopt;
    return p && p->titulo ? *p->titulo : std::string();
  };
  EXPECT_TRUE(gerenciador->sessoes().empty());
  // Said before any bus answered, it holds for every bus found later.
  gerenciador->querer_posicoes(false);

  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(barramento.iniciar());
  ASSERT_TRUE(barramento.tocador("teste", "Primeira", "Banda", "-", "Playing"));
  EXPECT_TRUE(apoio::ate([&] { return titulo() == "Primeira"; }, 5s));

  barramento.parar();
  EXPECT_TRUE(apoio::ate([&] { return gerenciador->sessoes().empty(); }, 5s));
  ASSERT_TRUE(barramento.iniciar());
  const auto reiniciou = std::chrono::steady_clock::now();
  ASSERT_TRUE(barramento.tocador("teste", "Segunda", "Banda", "-", "Playing"));
  EXPECT_TRUE(apoio::ate([&] { return titulo() == "Segunda"; }, 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - reiniciou, 5s);
  // The manager taken once stays the one that lists them.
  EXPECT_EQ(midia->obter_gerenciador(), gerenciador);
  // Asked every second, the position would wake the bus thread twice a
  // second (the time-out, the answer).
  std::this_thread::sleep_for(200ms);
  const auto antes = apoio::trocas_da_thread("midia-mpris");
  std::this_thread::sleep_for(2200ms);
  EXPECT_LE(apoio::trocas_da_thread("midia-mpris") - antes, 1u);
}

}  // namespace
