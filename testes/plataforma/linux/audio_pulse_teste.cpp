// The audio services against a real PulseAudio server of the test's own,
// through the engine and the device functions that use them.
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/audio/dispositivos.h"
#include "nucleo/audio/motor.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/comum/utf.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/espectro/analise.h"
#include "nucleo/processos/processos.h"
#include "nucleo/som/bipe.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/pulse.h"
#include "plataforma/linux/pulse_conexao.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/servidor_pulse.h"

namespace {

using namespace std::chrono_literals;
using plataforma::Fluxo;

class AudioPulse : public testing::Test {
 protected:
  void SetUp() override {
    if (!apoio::ServidorPulse::existe())
      GTEST_SKIP() << "sem pulseaudio e pacat (pacotes pulseaudio, pulseaudio-utils)";
    ASSERT_TRUE(servidor.iniciar());
    servicos = criar(2000ms);
    ASSERT_TRUE(servicos);
    sistema.audio = servicos->audio;
    sistema.politica_audio = servicos->politica;
    sistema.captura = servicos->captura;
    sistema.som = servicos->som;
    sistema.processos = std::make_shared<plataforma::nativo::ProcessosLinux>(nullptr, true);
    motor = audio::MotorAudio(sistema);
  }

  std::optional<plataforma::nativo::ServicosPulse> criar(std::chrono::milliseconds prazo) {
    plataforma::nativo::OpcoesPulse o;
    o.servidor = servidor.endereco();
    o.prazo_chamada = prazo;
    o.intervalo_reconexao = 0ms;
    o.ocioso_medidor = ocioso_medidor;
    return plataforma::nativo::criar_servicos_pulse(o);
  }

  nlohmann::json lista(const std::string& tipo) {
    auto j = nlohmann::json::parse(servidor.pactl("-f json list " + tipo), nullptr, false);
    return j.is_array() ? j : nlohmann::json::array();
  }
  // The first channel's raw volume and the mute of the named sink or source,
  // or of the sink input of a process.
  std::pair<int64_t, bool> volume_no_servidor(const std::string& tipo, const std::string& nome) {
    for (const auto& d : lista(tipo)) {
      const bool eh = tipo == "sink-inputs" ? d["properties"].value("application.process.id", "") == nome
                                            : d.value("name", "") == nome;
      if (eh) return {d["volume"].begin()->at("value").get<int64_t>(), d["mute"].get<bool>()};
    }
    return {-1, false};
  }

  // Waits for the engine's rescan to list `n` sessions.
  bool sessoes(std::size_t n) {
    return apoio::ate([&] {
      audio::atualizar_sessoes(motor);
      return motor.sessoes.size() == n;
    });
  }

  // The peak-detect streams the program has open on the server.
  std::size_t fluxos_de_pico() {
    std::size_t n = 0;
    for (const auto& f : lista("source-outputs"))
      n += f["properties"].value("media.name", "") == "PRAVEX medidor" ? 1 : 0;
    return n;
  }

  std::chrono::milliseconds ocioso_medidor{2000};
  apoio::ServidorPulse servidor;
  std::optional<plataforma::nativo::ServicosPulse> servicos;
  plataforma::Sistema sistema;
  audio::MotorAudio motor;
};

TEST_F(AudioPulse, EndpointsSaoSaidasEFontesSemMonitoresComSeusNomes) {
  using E = audio::EntradaDispositivo;
  EXPECT_EQ(audio::listar_dispositivos(*sistema.audio, 0),
            (std::vector<E>{{"saida_a", "Saída A"}, {"saida_b", "Saída B"}}));
  EXPECT_EQ(audio::listar_dispositivos(*sistema.audio, 1), (std::vector<E>{{"mic_a", "Microfone A"}}));
  auto saida = audio::dispositivo_padrao(*sistema.audio, 0);
  ASSERT_TRUE(saida);
  EXPECT_EQ(saida->id, "saida_a");
  EXPECT_EQ(saida->nome, "Saída A");
  // The three roles are the one default.
  auto en = audio::criar_enumerador(*sistema.audio);
  ASSERT_TRUE(en);
  for (auto papel : {plataforma::Papel::console, plataforma::Papel::multimidia, plataforma::Papel::comunicacoes}) {
    auto d = en->padrao(Fluxo::entrada, papel);
    ASSERT_TRUE(d);
    EXPECT_EQ(audio::id_dispositivo(**d), "mic_a");
  }
}

TEST_F(AudioPulse, FontePadraoQueEMonitorNaoEMicrofone) {
  servidor.pactl("set-default-source saida_a.monitor");
  EXPECT_TRUE(apoio::ate([&] { return !audio::dispositivo_padrao(*sistema.audio, 1); }));
}

TEST_F(AudioPulse, VolumeEscritoPeloMotorChegaAoServidorEOInverso) {
  audio::atualizar_sessoes(motor);
  ASSERT_TRUE(motor.vol_saida && motor.vol_entrada);

  // 0..1 is the slider of the server's cubic curve: 0.5 is half of the norm.
  audio::definir_volume_alvo(motor, audio::alvo_saida, 0.5f, true);
  EXPECT_EQ(volume_no_servidor("sinks", "saida_a"), std::make_pair(int64_t{32768}, false));
  EXPECT_NEAR(*audio::nivel_db_endpoint(motor.vol_saida), 60 * std::log10(0.5), 0.01);
  EXPECT_EQ(audio::ler_volume_alvo(motor, audio::alvo_saida), 64);

  servidor.pactl("set-sink-volume saida_a 16384");
  servidor.pactl("set-sink-mute saida_a 1");
  EXPECT_EQ(audio::ler_volume_alvo(motor, audio::alvo_saida), 32);  // round(0.25 x 127)
  EXPECT_EQ(audio::ler_mudo_alvo(motor, audio::alvo_saida), audio::Mudo::sim);
  ASSERT_EQ(audio::definir_mudo_alvo(motor, audio::alvo_saida, false), "master");
  EXPECT_FALSE(volume_no_servidor("sinks", "saida_a").second);

  // The microphone at 0 is muted, and raised again it is unmuted.
  audio::definir_volume_alvo(motor, audio::alvo_entrada, 0.0f, true);
  EXPECT_EQ(volume_no_servidor("sources", "mic_a"), std::make_pair(int64_t{0}, true));
  audio::definir_volume_alvo(motor, audio::alvo_entrada, 0.75f, true);
  EXPECT_EQ(volume_no_servidor("sources", "mic_a"), std::make_pair(int64_t{49152}, false));
}

TEST_F(AudioPulse, CadaFluxoTemVolumeEMudoDoSeuProcesso) {
  const pid_t a = servidor.tocar("saida_a", 440);
  const pid_t b = servidor.tocar("saida_a", 660);
  ASSERT_TRUE(sessoes(2));
  for (const auto& s : motor.sessoes) EXPECT_EQ(s.nome, "pacat");
  EXPECT_EQ(motor.caminhos.at("pacat"), "/usr/bin/pacat");

  // The phone's per-process command reaches only that process's stream.
  ASSERT_TRUE(audio::aplicar_sessoes_processo(motor.sessoes_saida, *sistema.processos, static_cast<uint32_t>(b), true,
                                              0.25f, audio::Mudo::sim));
  EXPECT_EQ(volume_no_servidor("sink-inputs", std::to_string(b)), std::make_pair(int64_t{16384}, true));
  EXPECT_EQ(volume_no_servidor("sink-inputs", std::to_string(a)), std::make_pair(int64_t{65536}, false));

  // And what another mixer changes is read back per stream.
  auto en = motor.sessoes_saida->enumerar();
  ASSERT_TRUE(en);
  std::shared_ptr<plataforma::VolumeSimples> va;
  for (int i = 0; i < *(*en)->contagem(); ++i) {
    auto s = *(*en)->sessao(i);
    if (s->controle()->processo() == static_cast<uint32_t>(a)) va = s->volume_simples();
  }
  ASSERT_TRUE(va);
  for (const auto& d : lista("sink-inputs"))
    if (d["properties"].value("application.process.id", "") == std::to_string(a))
      servidor.pactl("set-sink-input-mute " + std::to_string(d["index"].get<int>()) + " 1");
  // Reads answer from the lists the server's events keep: another mixer's
  // change shows once its event has arrived.
  EXPECT_TRUE(apoio::ate([&] { return va->mudo() == true; }));
  EXPECT_EQ(va->mudo(), true);
  EXPECT_EQ(va->volume(), 1.0f);

  // A stream that ends is gone at the next rescan; its objects then fail. The
  // rescan can drop it as soon as its process is gone, a moment before the
  // server has let go of the stream, so the objects are given that moment.
  servidor.parar_tocador(a);
  ASSERT_TRUE(sessoes(1));
  EXPECT_TRUE(apoio::ate([&] { return !va->volume(); }));
}

// A playback stream of the test's own process that stays corked, as a
// paused player's does.
class FluxoPausado {
 public:
  explicit FluxoPausado(const std::string& servidor) : ml_(pa_threaded_mainloop_new()) {
    pa_threaded_mainloop_start(ml_);
    {
      Trava t(ml_);
      ctx_ = pa_context_new(pa_threaded_mainloop_get_api(ml_), "pausado");
      pa_context_connect(ctx_, servidor.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr);
    }
    pronto = apoio::ate([&] {
      Trava t(ml_);
      return pa_context_get_state(ctx_) == PA_CONTEXT_READY;
    });
    if (!pronto) return;
    {
      Trava t(ml_);
      const pa_sample_spec amostras{PA_SAMPLE_S16LE, 48000, 1};
      s_ = pa_stream_new(ctx_, "pausado", &amostras, nullptr);
      pa_stream_connect_playback(s_, "saida_a", nullptr, PA_STREAM_START_CORKED, nullptr, nullptr);
    }
    pronto = apoio::ate([&] {
      Trava t(ml_);
      return pa_stream_get_state(s_) == PA_STREAM_READY;
    });
  }
  ~FluxoPausado() {
    {
      Trava t(ml_);
      if (s_) {
        pa_stream_disconnect(s_);
        pa_stream_unref(s_);
      }
      pa_context_disconnect(ctx_);
      pa_context_unref(ctx_);
    }
    pa_threaded_mainloop_stop(ml_);
    pa_threaded_mainloop_free(ml_);
  }
  FluxoPausado(const FluxoPausado&) = delete;
  FluxoPausado& operator=(const FluxoPausado&) = delete;

  bool pronto = false;

 private:
  struct Trava {
    explicit Trava(pa_threaded_mainloop* m) : m(m) { pa_threaded_mainloop_lock(m); }
    ~Trava() { pa_threaded_mainloop_unlock(m); }
    pa_threaded_mainloop* m;
  };
  pa_threaded_mainloop* ml_;
  pa_context* ctx_ = nullptr;
  pa_stream* s_ = nullptr;
};

TEST_F(AudioPulse, FluxoPausadoEInativoEVemDepoisDosQueTocam) {
  FluxoPausado pausado(servidor.endereco());
  ASSERT_TRUE(pausado.pronto);
  servidor.tocar("saida_a", 440);
  ASSERT_TRUE(sessoes(2));
  const auto proprio = *processos::nome_exe(*sistema.processos, static_cast<uint32_t>(getpid()));
  EXPECT_EQ(motor.sessoes[0].nome, "pacat");
  EXPECT_EQ(motor.sessoes[1].nome, proprio);
  auto en = motor.sessoes_saida->enumerar();
  ASSERT_TRUE(en);
  for (int i = 0; i < *(*en)->contagem(); ++i) {
    auto c = (*(*en)->sessao(i))->controle();
    const bool meu = c->processo() == static_cast<uint32_t>(getpid());
    EXPECT_EQ(c->estado(), meu ? plataforma::sessao_inativa : plataforma::sessao_ativa);
  }
}

TEST_F(AudioPulse, SaidaPadraoTrocadaELidaDeVolta) {
  ASSERT_TRUE(audio::definir_dispositivo_padrao(*sistema.politica_audio, "saida_b"));
  EXPECT_EQ(servidor.pactl("get-default-sink"), "saida_b");
  EXPECT_EQ(audio::dispositivo_padrao(*sistema.audio, 0)->id, "saida_b");
  EXPECT_EQ(sistema.captura->saida_padrao(), "saida_b");

  // Changed elsewhere: the server's event makes the next read ask again.
  servidor.pactl("set-default-sink saida_a");
  EXPECT_TRUE(apoio::ate([&] { return audio::dispositivo_padrao(*sistema.audio, 0)->id == "saida_a"; }));
  EXPECT_FALSE(audio::definir_dispositivo_padrao(*sistema.politica_audio, "saida_a.monitor"));
  EXPECT_FALSE(audio::definir_dispositivo_padrao(*sistema.politica_audio, "nao_existe"));
}

TEST_F(AudioPulse, OuvirMicrofoneCarregaEDescarregaUmLoopback) {
  auto loopbacks = [&] {
    int n = 0;
    for (const auto& m : lista("modules"))
      if (m.value("name", "") == "module-loopback") ++n;
    return n;
  };
  EXPECT_EQ(audio::ler_ouvir_microfone(*sistema.audio, *sistema.politica_audio), audio::Ouvir::desligado);
  ASSERT_TRUE(audio::definir_ouvir_microfone(*sistema.audio, *sistema.politica_audio, true));
  ASSERT_TRUE(audio::definir_ouvir_microfone(*sistema.audio, *sistema.politica_audio, true));
  EXPECT_EQ(loopbacks(), 1);
  EXPECT_EQ(audio::ler_ouvir_microfone(*sistema.audio, *sistema.politica_audio), audio::Ouvir::ligado);
  ASSERT_TRUE(audio::definir_ouvir_microfone(*sistema.audio, *sistema.politica_audio, false));
  EXPECT_EQ(loopbacks(), 0);
  EXPECT_EQ(audio::ler_ouvir_microfone(*sistema.audio, *sistema.politica_audio), audio::Ouvir::desligado);
}

TEST_F(AudioPulse, NomeQueAcrescentariaArgumentosAoModuloERecusado) {
  auto pc = audio::criar_policy_config(*sistema.politica_audio);
  ASSERT_TRUE(pc);
  const plataforma::ChavePropriedade ouvir{"{24DBB0FC-9311-4B3D-9CF0-18FF155639D4}", 1};
  for (const char* id : {"mic_a sink=saida_b", "mic_a\" sink=\"saida_b", "mic_a\tsink=saida_b"})
    EXPECT_FALSE(pc->definir_propriedade(utf::para_utf16(id), ouvir, {plataforma::vt_bool, 0xFFFF})) << id;
  for (const auto& m : lista("modules")) EXPECT_NE(m.value("name", ""), "module-loopback");
}

TEST_F(AudioPulse, PicosSobemComOTomECaemAZeroQuandoPara) {
  const pid_t p = servidor.tocar("saida_a", 1000);
  ASSERT_TRUE(sessoes(1));
  // A half-scale sine.
  EXPECT_TRUE(apoio::ate([&] { return audio::nivel_pico_alvo(motor, audio::alvo_saida) > 0.4f; }));
  EXPECT_TRUE(apoio::ate([&] { return audio::nivel_pico_alvo(motor, audio::alvo_sessao("pacat")) > 0.4f; }));
  EXPECT_LT(audio::nivel_pico_alvo(motor, audio::alvo_saida), 0.6f);
  EXPECT_EQ(audio::nivel_pico_alvo(motor, audio::alvo_entrada), 0.0f);  // the null source is silent

  servidor.parar_tocador(p);
  EXPECT_TRUE(apoio::ate([&] { return audio::nivel_pico_alvo(motor, audio::alvo_saida) == 0.0f; }));
  EXPECT_EQ(audio::nivel_pico_alvo(motor, audio::alvo_sessao("pacat")), 0.0f);
}

// System sounds are short event streams, mostly gone before anyone could
// reach them: their volume lives in the server's stream-restore entry for
// the event role, so the next one plays at it, and the meter follows them.
TEST_F(AudioPulse, VolumeDosSonsDoSistemaValeParaOProximoSomDeEvento) {
  const auto sistema_alvo = audio::alvo_sessao("#sistema");
  // The volume on the server of the event stream playing now; -1: none.
  const auto volume_evento = [&] {
    for (const auto& d : lista("sink-inputs"))
      if (d["properties"].value("media.role", "") == "event") return d["volume"].begin()->at("value").get<int64_t>();
    return int64_t{-1};
  };

  // Without the table an event stream is a session only while it plays.
  ASSERT_TRUE(sessoes(0));
  servidor.pactl("load-module module-stream-restore restore_device=false");
  ASSERT_TRUE(sessoes(1));
  EXPECT_EQ(motor.sessoes[0].nome, "#sistema");
  EXPECT_EQ(audio::ler_volume_alvo(motor, sistema_alvo), 127);  // no entry yet: full volume
  EXPECT_EQ(audio::ler_mudo_alvo(motor, sistema_alvo), audio::Mudo::nao);

  ASSERT_TRUE(audio::definir_volume_alvo(motor, sistema_alvo, 0.4f, true));
  EXPECT_EQ(audio::ler_volume_alvo(motor, sistema_alvo), audio::escalar_para_127(0.4f));
  const auto esperado = static_cast<int64_t>(plataforma::nativo::pulse::volume_de(0.4f));
  // A new short one starts at it, and stays one session with the others.
  servidor.tocar_evento("saida_a", 880, 400);
  EXPECT_TRUE(apoio::ate([&] { return volume_evento() == esperado; }));
  audio::atualizar_sessoes(motor);
  EXPECT_EQ(motor.sessoes.size(), 1u);

  // A longer one: the meter follows it, and a change reaches it while it plays.
  const pid_t longo = servidor.tocar_evento("saida_a", 1000, 30000);
  ASSERT_TRUE(apoio::ate([&] { return volume_evento() == esperado; }));
  EXPECT_TRUE(apoio::ate([&] {
    audio::atualizar_sessoes(motor);
    // Half scale at 0.4 on the server's cubic curve: about 0.03.
    return audio::nivel_pico_alvo(motor, sistema_alvo) > 0.01f;
  }));
  ASSERT_TRUE(audio::definir_volume_alvo(motor, sistema_alvo, 0.8f, true));
  EXPECT_TRUE(
      apoio::ate([&] { return volume_evento() == static_cast<int64_t>(plataforma::nativo::pulse::volume_de(0.8f)); }));
  servidor.parar_tocador(longo);
  EXPECT_TRUE(apoio::ate([&] {
    audio::atualizar_sessoes(motor);
    return audio::nivel_pico_alvo(motor, sistema_alvo) == 0.0f;
  }));

  // The mute sticks as well.
  audio::definir_mudo_sessoes(motor, "#sistema", true);
  EXPECT_EQ(audio::ler_mudo_alvo(motor, sistema_alvo), audio::Mudo::sim);
  EXPECT_EQ(audio::ler_volume_alvo(motor, sistema_alvo), audio::escalar_para_127(0.8f));
}

// Meters read at the window's 33 ms while something shows them, and not at
// all otherwise: their streams must follow the reads.
class MedidoresPulse : public AudioPulse {
 protected:
  void SetUp() override {
    ocioso_medidor = 300ms;
    AudioPulse::SetUp();
  }
  float ler(const char* alvo) {
    return audio::nivel_pico_alvo(motor, controlador::resolver_com_foco(canais::ler_alvo(alvo), std::nullopt));
  }
  // Reads the targets as the meters timer does until `pronto` holds.
  bool lendo(std::initializer_list<const char*> alvos, const std::function<bool()>& pronto) {
    return apoio::ate([&] {
      for (const char* a : alvos) ler(a);
      std::this_thread::sleep_for(33ms);
      return pronto();
    });
  }
};

TEST_F(MedidoresPulse, FluxosDePicoSoExistemEnquantoAlguemLe) {
  servidor.tocar("saida_a", 1000);
  ASSERT_TRUE(sessoes(1));
  // The engine holds the output's, the microphone's and the session's meters;
  // nobody has read them yet.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(fluxos_de_pico(), 0u);
  // The first read finds no stream: the silent value, and a stream opens.
  EXPECT_EQ(ler("master"), 0.0f);
  EXPECT_TRUE(lendo({"master", "app:pacat", "mic"}, [&] { return ler("master") > 0.4f && ler("app:pacat") > 0.4f; }));
  EXPECT_EQ(fluxos_de_pico(), 3u);
  EXPECT_EQ(ler("mic"), 0.0f);

  // Only the output read on: the other two close.
  EXPECT_TRUE(lendo({"master"}, [&] { return fluxos_de_pico() == 1u; }));
  EXPECT_GT(ler("master"), 0.4f);
  // Nobody reads: none stays open, and the rescan opens none.
  EXPECT_TRUE(apoio::ate([&] {
    audio::atualizar_sessoes(motor);
    return fluxos_de_pico() == 0u;
  }));
  std::this_thread::sleep_for(400ms);
  audio::atualizar_sessoes(motor);
  EXPECT_EQ(fluxos_de_pico(), 0u);
  // Read again, the levels come back.
  EXPECT_TRUE(lendo({"app:pacat"}, [&] { return ler("app:pacat") > 0.4f; }));
  EXPECT_EQ(fluxos_de_pico(), 1u);
}

// After a pause in reading, the stream a meter opens at its first read has
// the level by the next read, one meter period later, and a reader that
// can wait (the phone's state) is told to ask again rather than given 0.
TEST_F(MedidoresPulse, MedidorReabertoTemONivelNaLeituraSeguinte) {
  servidor.tocar("saida_a", 1000);
  ASSERT_TRUE(sessoes(1));
  // The null sink lets a new tone reach its monitor only after a while.
  ASSERT_TRUE(lendo({"master", "app:pacat"}, [&] { return ler("master") > 0.4f && ler("app:pacat") > 0.4f; }));
  for (const char* alvo : {"master", "app:pacat"}) {
    SCOPED_TRACE(alvo);
    ASSERT_TRUE(apoio::ate([&] { return fluxos_de_pico() == 0u; }));
    EXPECT_EQ(ler(alvo), 0.0f);  // opens the stream
    std::this_thread::sleep_for(33ms);
    EXPECT_GT(ler(alvo), 0.4f);
  }
  ASSERT_TRUE(apoio::ate([&] { return fluxos_de_pico() == 0u; }));
  auto medidor = motor.medidores.front().second;
  ASSERT_TRUE(medidor);
  EXPECT_EQ(medidor->pico(), std::unexpected(plataforma::e_pendente));
  ASSERT_TRUE(apoio::ate([&] {
    std::this_thread::sleep_for(2ms);
    return medidor->pico().value_or(0) > 0.4f;
  }));
}

TEST_F(AudioPulse, MedidorVoltaComASaidaQueSumiuEVoltou) {
  auto saida_a = [&] {
    audio::atualizar_sessoes(motor);
    return motor.id_saida == "saida_a";
  };
  ASSERT_TRUE(saida_a());
  // pactl's JSON has no room for the accented description: the short list.
  std::istringstream modulos(servidor.pactl("list short modules"));
  for (std::string linha; std::getline(modulos, linha);)
    if (linha.find("sink_name=saida_a ") != std::string::npos)
      servidor.pactl("unload-module " + linha.substr(0, linha.find('\t')));
  ASSERT_TRUE(apoio::ate([&] { return !saida_a(); }));

  servidor.pactl("load-module module-null-sink sink_name=saida_a");
  servidor.pactl("set-default-sink saida_a");
  ASSERT_TRUE(apoio::ate(saida_a));
  servidor.tocar("saida_a", 1000);
  EXPECT_TRUE(apoio::ate([&] { return audio::nivel_pico_alvo(motor, audio::alvo_saida) > 0.4f; }));
}

// The loudest frequency in 2048 mono samples read from a capture client.
std::optional<double> frequencia_capturada(plataforma::ClienteAudio& c, const plataforma::FormatoAudio& f) {
  if (!c.inicializar(f, false) || !c.iniciar()) return std::nullopt;
  std::vector<double> amostras;
  const auto fim = std::chrono::steady_clock::now() + 10s;
  // Past the first half second, which may still hold the stream's start.
  while (amostras.size() < 24000 + espectro::tamanho_fft && std::chrono::steady_clock::now() < fim) {
    auto n = c.tamanho_proximo_pacote();
    if (!n) return std::nullopt;
    if (*n == 0) {
      std::this_thread::sleep_for(5ms);
      continue;
    }
    auto p = c.obter_pacote();
    if (!p) return std::nullopt;
    for (uint32_t k = 0; k < p->quadros; ++k) {
      float e, d;
      std::memcpy(&e, p->dados.data() + k * f.alinhamento_bloco, 4);
      std::memcpy(&d, p->dados.data() + k * f.alinhamento_bloco + 4, 4);
      amostras.push_back(p->silencioso ? 0.0 : (e + d) * 0.5);
    }
    if (!c.liberar_pacote(p->quadros)) return std::nullopt;
  }
  c.parar();
  if (amostras.size() < espectro::tamanho_fft) return std::nullopt;
  auto a = espectro::janela_hann();
  const auto bandas = espectro::mapa_bandas(32, f.amostras_por_segundo);
  espectro::barras(a, std::span(amostras).last(espectro::tamanho_fft), bandas, 0.033);
  const auto maior = std::max_element(a.magnitudes.begin(), a.magnitudes.end()) - a.magnitudes.begin();
  return static_cast<double>(maior) * f.amostras_por_segundo / espectro::tamanho_fft;
}

TEST_F(AudioPulse, CapturaDaSaidaEDeUmAplicativoEntregaSeuTom) {
  const double bin = 48000.0 / espectro::tamanho_fft;
  servidor.tocar("saida_a", 1000);
  ASSERT_TRUE(sessoes(1));
  {
    auto id = sistema.captura->saida_padrao();
    ASSERT_EQ(id, "saida_a");
    auto c = sistema.captura->ativar_saida(*id);
    ASSERT_TRUE(c);
    auto f = (*c)->formato_mix();
    ASSERT_TRUE(f);
    auto hz = frequencia_capturada(**c, *f);
    ASSERT_TRUE(hz);
    EXPECT_NEAR(*hz, 1000, f->amostras_por_segundo / espectro::tamanho_fft * 1.5);
  }
  // With a second player on the same output, its own stream holds only its tone.
  const pid_t agudo = servidor.tocar("saida_a", 3000);
  ASSERT_TRUE(sessoes(2));
  auto c = sistema.captura->ativar_processo(static_cast<uint32_t>(agudo));
  ASSERT_TRUE(c);
  auto hz = frequencia_capturada(**c, {plataforma::FormatoAudio::etiqueta_float, 2, 48000, 8, 32});
  ASSERT_TRUE(hz);
  EXPECT_NEAR(*hz, 3000, bin * 1.5);
  EXPECT_FALSE(sistema.captura->ativar_processo(4000000000u));  // no such process
}

TEST_F(AudioPulse, FormatosDeCapturaRecusados) {
  using F = plataforma::FormatoAudio;
  const F casos[] = {
      {F::etiqueta_pcm, 2, 48000, 6, 24},    // 24-bit integers
      {F::etiqueta_float, 2, 48000, 4, 32},  // block align that does not fit
      {F::etiqueta_float, 0, 48000, 0, 32},  // no channels
      {F::etiqueta_float, 2, 0, 8, 32},      // no rate
      {7, 2, 48000, 8, 32},                  // an unknown tag
  };
  for (const auto& f : casos) {
    auto c = sistema.captura->ativar_saida("saida_a");
    ASSERT_TRUE(c);
    auto r = (*c)->inicializar(f, false);
    ASSERT_FALSE(r) << f.etiqueta << " " << f.bits_por_amostra;
    EXPECT_EQ(r.error(), plataforma::ErroCaptura::nao_suportado);
  }
  EXPECT_EQ(sistema.captura->ativar_saida("nao_existe").error(), plataforma::ErroCaptura::dispositivo_invalidado);
}

TEST_F(AudioPulse, BipeTocaNaSaidaPadrao) {
  audio::atualizar_sessoes(motor);
  // The meter's stream opens asynchronously; the chime is short.
  std::this_thread::sleep_for(300ms);
  som::tocar_bipe_mudo(*sistema.som, true, std::nullopt);
  // The chime at 0.07 of full scale.
  EXPECT_TRUE(apoio::ate([&] { return audio::nivel_pico_alvo(motor, audio::alvo_saida) > 0.03f; }));
  // Data that is no PCM WAV is not played.
  const uint8_t lixo[] = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A',
                          'V', 'E', 'f', 'm', 't',  ' ',  40,   0,    0,   0};
  EXPECT_FALSE(sistema.som->tocar_memoria(lixo, sizeof lixo, plataforma::snd_memory | plataforma::snd_async));
  EXPECT_TRUE(apoio::ate([&] { return audio::nivel_pico_alvo(motor, audio::alvo_saida) == 0.0f; }));
}

TEST_F(AudioPulse, ServidorMortoInvalidaOsObjetosEUmNovoEAchado) {
  const pid_t p = servidor.tocar("saida_a", 1000);
  ASSERT_TRUE(sessoes(1));
  auto vol = motor.vol_saida;
  auto gerenciador = motor.sessoes_saida;
  auto cliente = sistema.captura->ativar_saida("saida_a");
  ASSERT_TRUE(cliente);
  ASSERT_TRUE((*cliente)->inicializar(*(*cliente)->formato_mix(), false));
  ASSERT_TRUE((*cliente)->iniciar());

  servidor.parar_tocador(p);
  servidor.parar();
  EXPECT_TRUE(apoio::ate([&] {
    auto r = vol->escalar();
    return !r && r.error() == plataforma::audclnt_e_device_invalidated;
  }));
  EXPECT_EQ(gerenciador->enumerar().error(), plataforma::audclnt_e_device_invalidated);
  EXPECT_EQ((*cliente)->tamanho_proximo_pacote().error(), plataforma::ErroCaptura::dispositivo_invalidado);
  EXPECT_EQ(audio::nivel_pico_alvo(motor, audio::alvo_saida), 0.0f);
  EXPECT_FALSE(audio::ler_volume_alvo(motor, audio::alvo_saida));
  EXPECT_FALSE(sistema.som->tocar_memoria(nullptr, 0, plataforma::snd_memory));

  // The same server back on the same socket: the sessions' invalidation makes
  // the engine take the endpoints again.
  ASSERT_TRUE(servidor.iniciar());
  EXPECT_TRUE(apoio::ate([&] {
    audio::atualizar_sessoes(motor);
    return motor.vol_saida && motor.vol_saida != vol;
  }));
  audio::definir_volume_alvo(motor, audio::alvo_saida, 0.5f, true);
  EXPECT_EQ(volume_no_servidor("sinks", "saida_a").first, 32768);
}

// Reads come from what the server's events keep, not from a request each:
// every kind of change another client makes is seen, our own writes are
// read back at once, and a new connection starts from the new server.
TEST_F(AudioPulse, LeiturasSeguemOServidorSemPerguntarACadaVez) {
  const pid_t a = servidor.tocar("saida_a", 440);
  ASSERT_TRUE(sessoes(1));
  auto indice_de = [&](pid_t p) {
    for (const auto& d : lista("sink-inputs"))
      if (d["properties"].value("application.process.id", "") == std::to_string(p))
        return std::to_string(d["index"].get<int>());
    return std::string();
  };
  auto volume_sessao = [&]() -> std::optional<float> {
    if (motor.sessoes.empty() || !motor.sessoes[0].volume) return std::nullopt;
    auto v = motor.sessoes[0].volume->volume();
    return v ? std::optional<float>(*v) : std::nullopt;
  };
  const auto master = audio::alvo_saida;
  const auto mic = audio::alvo_entrada;
  const std::string ia = indice_de(a);
  ASSERT_FALSE(ia.empty());

  struct Caso {
    std::string comando;
    std::function<bool()> lido;
  };
  const Caso fora[] = {
      {"set-sink-volume saida_a 16384", [&] { return audio::ler_volume_alvo(motor, master) == 32; }},
      {"set-sink-mute saida_a 1", [&] { return audio::ler_mudo_alvo(motor, master) == audio::Mudo::sim; }},
      {"set-source-volume mic_a 32768", [&] { return audio::ler_volume_alvo(motor, mic) == 64; }},
      {"set-sink-input-volume " + ia + " 32768", [&] { return volume_sessao() == 0.5f; }},
      {"set-default-source saida_b.monitor", [&] { return !audio::dispositivo_padrao(*sistema.audio, 1); }},
  };
  for (const auto& c : fora) {
    servidor.pactl(c.comando);
    EXPECT_TRUE(apoio::ate(c.lido)) << c.comando;
  }

  // Our own writes, read back with no wait for the server's event.
  audio::definir_volume_alvo(motor, master, 0.5f, true);
  EXPECT_EQ(audio::ler_volume_alvo(motor, master), 64);
  ASSERT_EQ(audio::definir_mudo_alvo(motor, master, false), "master");
  EXPECT_EQ(audio::ler_mudo_alvo(motor, master), audio::Mudo::nao);
  ASSERT_TRUE(motor.sessoes[0].volume->definir_volume(1.0f));
  EXPECT_EQ(volume_sessao(), 1.0f);

  // Streams that come and go.
  const pid_t b = servidor.tocar("saida_a", 660);
  ASSERT_TRUE(sessoes(2));
  std::shared_ptr<plataforma::VolumeSimples> sessao_a;
  for (const auto& x : motor.sessoes)
    if (x.pid == static_cast<uint32_t>(a)) sessao_a = x.volume;
  ASSERT_TRUE(sessao_a);
  servidor.parar_tocador(a);
  ASSERT_TRUE(sessoes(1));
  EXPECT_EQ(motor.sessoes[0].pid, static_cast<uint32_t>(b));
  EXPECT_TRUE(apoio::ate([&] { return !sessao_a->volume(); }));

  // A new server on the same socket: nothing of the old one's state is
  // read, and the new one's changes are followed as well.
  servidor.parar_tocador(b);
  servidor.parar();
  ASSERT_TRUE(servidor.iniciar());
  EXPECT_TRUE(apoio::ate([&] {
    audio::atualizar_sessoes(motor);
    return audio::ler_volume_alvo(motor, master) == 127 && audio::ler_volume_alvo(motor, mic) == 127;
  }));
  EXPECT_EQ(audio::ler_mudo_alvo(motor, master), audio::Mudo::nao);
  EXPECT_TRUE(motor.sessoes.empty());
  servidor.pactl("set-sink-volume saida_a 16384");
  EXPECT_TRUE(apoio::ate([&] { return audio::ler_volume_alvo(motor, master) == 32; }));
}

TEST_F(AudioPulse, ServidorTravadoCustaUmPrazoSo) {
  auto curto = criar(300ms);
  ASSERT_TRUE(curto);
  plataforma::Sistema s;
  s.audio = curto->audio;
  s.processos = sistema.processos;
  audio::MotorAudio m(s);
  audio::atualizar_sessoes(m);
  ASSERT_TRUE(m.vol_saida);

  servidor.congelar();
  // Reads answer at once with what the server said last: a hung server
  // changes nothing. The first request that must reach it costs one wait.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(m.vol_saida->escalar(), 1.0f);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 50ms);
  t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(m.vol_saida->definir_escalar(0.5f));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1500ms);
  // The connection was dropped: the next calls fail at once.
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(m.vol_saida->mudo().error(), plataforma::audclnt_e_device_invalidated);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 50ms);
  // Looking for the server again does not wait for it on the caller's thread.
  for (int i = 0; i < 3; ++i) {
    t0 = std::chrono::steady_clock::now();
    audio::atualizar_sessoes(m);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 250ms);
  }
  EXPECT_FALSE(m.vol_saida);
  servidor.descongelar();

  EXPECT_TRUE(apoio::ate([&] {
    audio::atualizar_sessoes(m);
    return audio::ler_volume_alvo(m, audio::alvo_saida).has_value();
  }));
}

TEST_F(AudioPulse, PartidaUsaOServidorDoAmbiente) {
  setenv("PULSE_SERVER", servidor.endereco().c_str(), 1);
  auto s = plataforma::nativo::criar_sistema();
  s.processos = sistema.processos;
  audio::MotorAudio m(s);
  EXPECT_TRUE(apoio::ate([&] {
    audio::atualizar_endpoints_padrao(m, false);
    return m.id_saida == "saida_a" && m.id_entrada == "mic_a";
  }));
  unsetenv("PULSE_SERVER");
}

}  // namespace
