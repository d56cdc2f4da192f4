// The capture thread's work driven one pass at a time on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "nucleo/comum/ids.h"
#include "nucleo/vu/sessao_captura.h"
#include "plataforma/simulada/maquina.h"

namespace {

using namespace std::chrono_literals;
using plataforma::FormatoAudio;
using plataforma::simulada::EtapaCaptura;
using plataforma::simulada::ProcessoSimulado;
using plataforma::simulada::SaidaSimulada;
using plataforma::simulada::SinalSimulado;

// The simulated signals take a kind, a frequency in Hz and an amplitude, so this is a 220 Hz sine
// at half scale.
const SinalSimulado seno220{SinalSimulado::Tipo::seno, 220, 0.5};
const SinalSimulado nada{SinalSimulado::Tipo::nenhum, 0, 0};
// Unlike `nada`, which sends no packets at all, this one keeps sending packets flagged silent. The
// session treats the two differently: missing packets leave the last block in the ring, silent
// ones overwrite it with zeros.
const SinalSimulado silencio{SinalSimulado::Tipo::silencio, 0, 0};

// Holds one simulated machine and one capture state. Tests with a table of cases call SetUp and
// TearDown themselves around each case, so that processes, injected failures and the activation
// log do not leak from one case to the next.
class Captura : public ::testing::Test {
 public:
  void SetUp() override {
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-captura-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<plataforma::simulada::Maquina>(raiz_);
    ASSERT_TRUE(maquina_->carregar(plataforma::simulada::Maquina::descricao_padrao()));
    captura().definir_saida("alto-falantes", SaidaSimulada{FormatoAudio{}, seno220});
    // No thread: the test runs the thread's steps itself.
    estado_ = vu::nova_captura(maquina_->sistema(), [](std::function<void()>) {});
  }
  // Also runs once more after a test that already called it: resetting an empty pointer and
  // removing a missing folder both do nothing.
  void TearDown() override {
    estado_.reset();
    maquina_.reset();
    std::filesystem::remove_all(raiz_);
  }

  plataforma::simulada::CapturaSimulada& captura() { return maquina_->captura(); }
  // `n` is the number of bars wanted. Without `app` the session captures the default output; with
  // it, that program's process is tried first.
  void pedir(uint32_t n, std::optional<std::string> app = std::nullopt) {
    vu::pedir_espectro(estado_, n, std::move(app));
  }
  // Sleeps 10 ms, then one pass.
  bool passar(plataforma::simulada::Maquina& m, vu::SessaoCaptura& s) {
    // The clock moves before the pass, so in a session started at 0 the pass number k runs at
    // exactly 10 x k ms. The timing expectations below depend on this.
    m.relogio().avancar(10ms);
    return s.passo();
  }
  std::vector<float> barras() {
    // The copy is made while the lock is held, so the caller can inspect it after the lock is
    // gone.
    std::lock_guard g(estado_->trava);
    return estado_->barras;
  }
  float grave() {
    std::lock_guard g(estado_->trava);
    return estado_->grave;
  }

  std::filesystem::path raiz_;
  std::unique_ptr<plataforma::simulada::Maquina> maquina_;
  std::shared_ptr<vu::EstadoCaptura> estado_;
};

// The target is a process with the requested name whose parent does not have that name; among
// several, the lowest pid wins. When none qualifies, or listing or activating fails, the session
// falls back to the default output instead of failing.
TEST_F(Captura, EscolheOProcessoRaizOuASaidaPadrao) {
  struct Caso {
    const char* nome;
    std::vector<ProcessoSimulado> processos;
    std::optional<std::string> app;
    std::optional<EtapaCaptura> falha;
    std::string ativacoes;  // in order, separated by blanks
  };
  // Processes are given as pid, parent pid, name and signal. In the second case 12 is dropped
  // because its parent 10 is also a player, which leaves 10. With 5 and 6 as each other's parent,
  // no root is left. Process names match whatever their case, but the requested name must already
  // be in lower case.
  const Caso casos[] = {
      {"sem alvo", {{10, 1, "player.exe", seno220}}, std::nullopt, std::nullopt, "saida:alto-falantes"},
      {"pai e filho: a raiz",
       {{12, 10, "Player.exe", seno220}, {10, 1, "player.exe", seno220}},
       "player.exe",
       std::nullopt,
       "processo:10"},
      {"sem parentesco: o menor pid",
       {{30, 1, "player.exe", {}}, {20, 2, "player.exe", {}}},
       "player.exe",
       std::nullopt,
       "processo:20"},
      {"filho de outro programa conta",
       {{40, 7, "player.exe", {}}, {7, 1, "outro.exe", {}}},
       "player.exe",
       std::nullopt,
       "processo:40"},
      {"não está rodando", {{10, 1, "outro.exe", {}}}, "player.exe", std::nullopt, "saida:alto-falantes"},
      {"caixa diferente no pedido", {{10, 1, "player.exe", {}}}, "Player.exe", std::nullopt, "saida:alto-falantes"},
      {"todos com pai igual",
       {{5, 6, "player.exe", {}}, {6, 5, "player.exe", {}}},
       "player.exe",
       std::nullopt,
       "saida:alto-falantes"},
      {"lista de processos falha",
       {{10, 1, "player.exe", {}}},
       "player.exe",
       EtapaCaptura::processos,
       "saida:alto-falantes"},
      {"ativação falha",
       {{10, 1, "player.exe", {}}},
       "player.exe",
       EtapaCaptura::ativar_processo,
       "saida:alto-falantes"},
  };
  for (const auto& c : casos) {
    SetUp();
    captura().definir_processos(c.processos);
    if (c.falha) captura().falhar(*c.falha);
    pedir(60, c.app);
    {
      // The inner block destroys the session before the open clients are counted, so the
      // destructor is what must stop and release them.
      vu::SessaoCaptura s(estado_);
      ASSERT_TRUE(s.iniciar()) << c.nome;
      std::string ativ;
      // A failed activation is not logged: the case that fails to activate the process expects the
      // output alone.
      for (const auto& a : captura().ativacoes()) ativ += (ativ.empty() ? "" : " ") + a;
      EXPECT_EQ(ativ, c.ativacoes) << c.nome;
      EXPECT_EQ(s.do_processo(), c.ativacoes.starts_with("processo")) << c.nome;
      if (s.do_processo()) {
        EXPECT_EQ(s.fluxo().taxa, 48000) << c.nome;
      }
      // Exactly one, so a fallback must not leave a second client running beside the one in use.
      EXPECT_EQ(captura().clientes_rodando(), 1) << c.nome;
    }
    EXPECT_EQ(captura().clientes_abertos(), 0) << c.nome;  // stopped and released
    TearDown();
  }
}

// Each case breaks one step of the start or offers a format the session cannot read. `iniciar`
// must then return false and leave no client open.
TEST_F(Captura, FalhasNoInicioEncerram) {
  struct Caso {
    const char* nome;
    FormatoAudio formato;
    std::optional<EtapaCaptura> falha;
    bool do_processo = false;
  };
  // Formats are given as tag, channels, samples per second, bytes per frame and bits per sample.
  // Tag 1 is integer PCM, 3 is float. In the frame case two channels of 4 bytes need 8 bytes, but
  // the frame declares only 4. The rate case sits just under the limit, at 399.
  const Caso casos[] = {
      {"saída padrão ilegível", {}, EtapaCaptura::saida_padrao},
      {"ativar a saída", {}, EtapaCaptura::ativar_saida},
      {"formato de mixagem", {}, EtapaCaptura::formato_mix},
      {"inicializar", {}, EtapaCaptura::inicializar},
      {"iniciar", {}, EtapaCaptura::iniciar},
      {"inteiros de 24 bits", {1, 2, 48000, 6, 24}, std::nullopt},
      {"32 bits inteiros PCM", {1, 2, 48000, 8, 32}, std::nullopt},
      {"zero canais", {3, 0, 48000, 8, 32}, std::nullopt},
      {"quadro menor que as amostras", {3, 2, 48000, 4, 32}, std::nullopt},
      {"taxa abaixo de 400 Hz", {3, 2, 399, 8, 32}, std::nullopt},
      // Once the application's stream is activated there is no fallback.
      {"inicializar o fluxo do aplicativo", {}, EtapaCaptura::inicializar, true},
  };
  for (const auto& c : casos) {
    SetUp();
    captura().definir_saida("alto-falantes", SaidaSimulada{c.formato, seno220});
    captura().definir_processos({{10, 1, "player.exe", seno220}});
    if (c.falha) captura().falhar(*c.falha);
    pedir(60, c.do_processo ? std::optional<std::string>("player.exe") : std::nullopt);
    {
      vu::SessaoCaptura s(estado_);
      EXPECT_FALSE(s.iniciar()) << c.nome;
    }
    if (c.do_processo) {
      // The log holds the process alone, which proves that the output was not tried after the
      // application's stream failed to initialize.
      EXPECT_EQ(captura().ativacoes(), std::vector<std::string>{"processo:10"});
    }
    EXPECT_EQ(captura().clientes_abertos(), 0) << c.nome;
    TearDown();
  }
}

TEST_F(Captura, FormatosLidosComEscalaCerta) {
  // About -60 dB at 1 kHz: above the -55 dB floor of the reference would read
  // 1, so a wrong scale or a misread frame shows.
  struct Caso {
    const char* nome;
    FormatoAudio formato;
  };
  // In the last case two float channels use 8 bytes of a 12-byte frame, so the reader has to
  // advance by the declared frame size; stepping by channels x sample size would read the padding
  // as sound. In 16 bits the amplitude of 0.001 is only about 33 steps out of 32768.
  const Caso casos[] = {{"float estéreo 48 kHz", {3, 2, 48000, 8, 32}},
                        {"inteiros de 16 bits 44,1 kHz", {1, 2, 44100, 4, 16}},
                        {"float mono 96 kHz", {3, 1, 96000, 4, 32}},
                        {"extensível 6 canais", {0xFFFE, 6, 48000, 24, 32}},
                        {"quadro com folga", {3, 2, 48000, 12, 32}}};
  for (const auto& c : casos) {
    SetUp();
    captura().definir_saida("alto-falantes", SaidaSimulada{c.formato, {SinalSimulado::Tipo::seno, 1000, 0.001}});
    pedir(60);
    vu::SessaoCaptura s(estado_);
    ASSERT_TRUE(s.iniciar()) << c.nome;
    EXPECT_EQ(s.fluxo().taxa, c.formato.amostras_por_segundo);
    // 50 passes are 500 ms of sound.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(passar(*maquina_, s));
    const auto b = barras();
    ASSERT_EQ(b.size(), 60u) << c.nome;
    const float maior = *std::max_element(b.begin(), b.end());
    // The loudest bar has to stay strictly inside the scale: near 1 the signal was read too loud,
    // near 0 too quiet.
    EXPECT_GT(maior, 0.55f) << c.nome;
    EXPECT_LT(maior, 0.92f) << c.nome;
    TearDown();
  }
}

TEST_F(Captura, PublicacoesSomSilencioEBarrasPedidas) {
  captura().definir_sinal_saida("alto-falantes", nada);
  pedir(3);
  vu::SessaoCaptura s(estado_);
  ASSERT_TRUE(s.iniciar());
  // Nothing has played yet: the first publication, once 33 ms have passed,
  // is 8 zeros (3 reads as 8).
  for (int i = 0; i < 3; ++i) {
    // These passes run at 10, 20 and 30 ms, all before the first publication is due; the next one,
    // at 40 ms, is the first past 33.
    ASSERT_TRUE(passar(*maquina_, s));
    EXPECT_TRUE(barras().empty());
  }
  ASSERT_TRUE(passar(*maquina_, s));
  EXPECT_EQ(barras(), std::vector<float>(8, 0.0f));

  // Sound: the loudest band sets the reference and reads 1.
  captura().definir_sinal_saida("alto-falantes", SinalSimulado{SinalSimulado::Tipo::seno, 100, 0.5});
  pedir(60);
  // 100 ms span several publication intervals, so the new bar count and the sound have both
  // reached the published bars.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(passar(*maquina_, s));
  auto b = barras();
  ASSERT_EQ(b.size(), 60u);
  EXPECT_FLOAT_EQ(*std::max_element(b.begin(), b.end()), 1.0f);
  EXPECT_FLOAT_EQ(grave(), 1.0f);

  // The player stops sending packets: the ring keeps its last block, which
  // is shown for 250 ms after the last packet with sound, then zeros.
  captura().definir_sinal_saida("alto-falantes", nada);
  // The last of these 25 passes falls exactly 250 ms after the last packet with sound, so the bars
  // must still be held there.
  for (int i = 0; i < 25; ++i) {
    pedir(60);
    ASSERT_TRUE(passar(*maquina_, s));
    b = barras();
    EXPECT_FLOAT_EQ(*std::max_element(b.begin(), b.end()), 1.0f) << i;
  }
  // 50 more ms exceed one publication interval, so a publication after the hold is certain to have
  // happened.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(passar(*maquina_, s));
  EXPECT_EQ(barras(), std::vector<float>(60, 0.0f));
  EXPECT_EQ(grave(), 0.0f);

  // Packets flagged silent fill the ring with zeros: the gate reads zeros as
  // soon as the block is silent.
  captura().definir_sinal_saida("alto-falantes", SinalSimulado{SinalSimulado::Tipo::seno, 100, 0.5});
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(passar(*maquina_, s));
  b = barras();
  EXPECT_FLOAT_EQ(*std::max_element(b.begin(), b.end()), 1.0f);
  captura().definir_sinal_saida("alto-falantes", silencio);
  // 100 ms is well short of the 250 ms hold, so these zeros come from the silent block and not
  // from the hold running out.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(passar(*maquina_, s));
  EXPECT_EQ(barras(), std::vector<float>(60, 0.0f));
}

// Checks at which pass the session asks to stop. Errors on the stream end it at the very next
// pass, 510 ms. A change of output or target made at 500 ms is only noticed at 2010 ms.
TEST_F(Captura, FimDoLaco) {
  struct Caso {
    const char* nome;
    std::function<void(Captura&)> mudar;  // at 500 ms
    bool pedindo;                         // requests every pass
    int64_t fim_ms;                       // the pass that returns false
  };
  const Caso casos[] = {
      // The request is at 0; the pass at 2000 ms is the first 2 s after it.
      {"sem pedidos por 2 s", [](Captura&) {}, false, 2000},
      {"outra saída padrão", [](Captura& t) { t.captura().definir_saida_padrao("fones"); }, true, 2010},
      {"saída padrão ilegível", [](Captura& t) { t.captura().falhar(EtapaCaptura::saida_padrao); }, true, 2010},
      {"outro alvo", [](Captura& t) { t.pedir(60, "player.exe"); }, true, 2010},
      {"dispositivo invalidado", [](Captura& t) { t.captura().invalidar_clientes(); }, true, 510},
      {"pacote que não cabe nos dados", [](Captura& t) { t.captura().truncar_pacotes(true); }, true, 510},
      {"falha ao ler pacote", [](Captura& t) { t.captura().falhar(EtapaCaptura::pacote); }, true, 510},
  };
  for (const auto& c : casos) {
    SetUp();
    // The second output has to exist before a case can make it the default.
    captura().definir_saida("fones", SaidaSimulada{});
    pedir(60);
    vu::SessaoCaptura s(estado_);
    ASSERT_TRUE(s.iniciar()) << c.nome;
    int64_t t = 0;
    bool continua = true;
    // The limit stops a session that never ends from hanging the test; `t` would reach 10000 and
    // fail the comparison.
    while (continua && t < 10'000) {
      // The change comes after the pass at 500 ms and before the clock moves, so the pass at 510
      // ms is the first to see it.
      if (t == 500) c.mudar(*this);
      t += 10;
      // Repeats the target currently in the state. A fixed target here would undo the case that
      // switches to another application.
      if (c.pedindo && t != 500) pedir(60, vu::app_da_captura(*estado_));
      continua = passar(*maquina_, s);
    }
    EXPECT_EQ(t, c.fim_ms) << c.nome;
    TearDown();
  }
}

}  // namespace
