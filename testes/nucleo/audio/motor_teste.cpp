/*
 * Runs the audio engine against a simulated machine described by a JSON text. The fixture loads
 * that text, hands the machine's system interface to the engine and does one rescan; each test
 * then changes simulated devices or sessions directly and reads the effect through the engine, or
 * writes through the engine and checks the simulated objects. The engine's session list is a
 * snapshot from the last rescan, while volume, mute and peak are read live. So a test that adds a
 * session or changes a default device must call a refresh before the engine sees it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "nucleo/audio/motor.h"
#include "nucleo/comum/ids.h"
#include "plataforma/simulada/maquina.h"

namespace {

using plataforma::Fluxo;
using plataforma::Papel;
using plataforma::simulada::Maquina;

// These ids repeat the ones inside the JSON text below and must change together with them: the
// fixture's dispositivo() finds devices by id and dereferences the result.
constexpr const char* saida = "{0.0.0.00000000}.{aaaa0000-0000-0000-0000-000000000001}";
constexpr const char* mic = "{0.0.1.00000000}.{bbbb0000-0000-0000-0000-000000000001}";
constexpr const char* headset = "{0.0.1.00000000}.{bbbb0000-0000-0000-0000-000000000002}";

// Enumeration order: system sounds (active), Spotify inactive, Spotify
// active, Discord active, Chrome inactive; a console microphone and a
// separate communications headset.
const char* descricao = R"json({
  "audio": {
    "saida": [{"id": "{0.0.0.00000000}.{aaaa0000-0000-0000-0000-000000000001}", "nome": "Alto-falantes",
               "padrao": true, "volume": 0.5, "pico": 0.25,
               "sessoes": [
                 {"pid": 0, "estado": "ativa", "volume": 1.0, "pico": 0.1},
                 {"pid": 10, "estado": "inativa", "volume": 0.2, "pico": 0.3},
                 {"pid": 11, "estado": "ativa", "volume": 0.5, "pico": 0.6},
                 {"pid": 20, "estado": "ativa", "volume": 1.0, "mudo": true},
                 {"pid": 30, "estado": "inativa", "volume": 0.7}
               ]}],
    "entrada": [{"id": "{0.0.1.00000000}.{bbbb0000-0000-0000-0000-000000000001}", "nome": "Microfone",
                 "padrao": ["console", "multimidia"], "volume": 0.0, "mudo": true, "pico": 0.05},
                {"id": "{0.0.1.00000000}.{bbbb0000-0000-0000-0000-000000000002}", "nome": "Headset",
                 "padrao": ["comunicacoes"], "volume": 0.0, "mudo": true}]
  },
  "processos": [
    {"pid": 10, "caminho": "C:\\Users\\u\\AppData\\Roaming\\Spotify\\Spotify.exe"},
    {"pid": 11, "caminho": "C:\\Users\\u\\AppData\\Roaming\\Spotify\\Spotify.exe"},
    {"pid": 20, "caminho": "C:\\Users\\u\\AppData\\Local\\Discord\\Discord.exe"},
    {"pid": 30, "caminho": "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"}
  ],
  "janela_frente": 20
})json";

// Gives each test its own machine and an engine that has already scanned it once, so tests start
// from the same five sessions and three devices whatever ran before.
class Motor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps tests running at the same time in separate directories, so the
    // recursive delete in TearDown removes this test's files alone.
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-motor-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<Maquina>(raiz_);
    // A fatal failure here ends SetUp and makes gtest skip the test body, so no test runs on a
    // half-loaded machine. The description has to be loaded before the rescan below, which would
    // otherwise find no devices.
    ASSERT_TRUE(maquina_->carregar(nlohmann::json::parse(descricao)));
    motor_ = audio::MotorAudio(maquina_->sistema());
    audio::atualizar_sessoes(motor_);
  }
  void TearDown() override { std::filesystem::remove_all(raiz_); }

  plataforma::simulada::DispositivoSimulado& dispositivo(const char* id) { return *maquina_->audio().dispositivo(id); }
  // The index follows the order in the JSON, not the engine's sorted list: 0 system sounds, 1
  // inactive Spotify, 2 active Spotify, 3 Discord, 4 Chrome. at() throws on an index past the end.
  plataforma::simulada::SessaoAudioSimulada& sessao(std::size_t i) { return *dispositivo(saida).sessoes.at(i); }

  std::filesystem::path raiz_;
  std::unique_ptr<Maquina> maquina_;
  // Declared after maquina_ and therefore destroyed before it, since the engine is built on that
  // machine's system interface.
  audio::MotorAudio motor_;
};

std::vector<std::string> nomes(const audio::MotorAudio& m) {
  std::vector<std::string> l;
  for (const auto& s : m.sessoes) l.push_back(s.nome);
  return l;
}

TEST_F(Motor, RescanPoeAtivasPrimeiroESistemaDepoisDelas) {
  // Three groups, each in enumeration order: active applications, then the system sounds, then the
  // inactive ones. Spotify appears twice because the list holds sessions, not applications; its
  // active session (pid 11) comes ahead of the inactive one (pid 10), although it was enumerated
  // later.
  EXPECT_EQ(nomes(motor_),
            (std::vector<std::string>{"spotify.exe", "discord.exe", "#sistema", "spotify.exe", "chrome.exe"}));
  std::vector<std::string> medidores;
  for (const auto& [n, _] : motor_.medidores) medidores.push_back(n);
  // The meters are not sorted like the sessions: they stay in enumeration order, so an index into
  // one list must not be used in the other.
  EXPECT_EQ(medidores,
            (std::vector<std::string>{"#sistema", "spotify.exe", "spotify.exe", "discord.exe", "chrome.exe"}));
  // Paths are keyed by identity, so both Spotify processes share this one entry.
  EXPECT_EQ(motor_.caminhos.at("spotify.exe"), "C:\\Users\\u\\AppData\\Roaming\\Spotify\\Spotify.exe");
  EXPECT_EQ(motor_.id_saida, saida);
  EXPECT_EQ(motor_.id_entrada, mic);
  // The headset gets its own id because it is the default for communications only, while the
  // microphone is the default for the console.
  EXPECT_EQ(motor_.id_entrada_com, headset);
  // "app:#sistema" reaches the process-id-0 session even though it is active.
  EXPECT_EQ(audio::ler_volume_alvo(motor_, audio::alvo_sessao("#sistema")), 127);
  EXPECT_TRUE(audio::alvo_disponivel(motor_, audio::alvo_sessao("#sistema")));
}

TEST_F(Motor, DuasSessoesDeUmApp) {
  // Reads come from the first in list order (the active one, 0.5 -> 64).
  EXPECT_EQ(audio::ler_volume_alvo(motor_, audio::alvo_sessao("spotify.exe")), 64);
  // Mute, like volume, is read from the first matching session.
  EXPECT_EQ(audio::ler_mudo_alvo(motor_, audio::alvo_sessao("spotify.exe")), audio::Mudo::nao);
  // Unlike a read, a write reaches every session of the application: the inactive one goes from
  // 0.2 to 0.25 and the active one from 0.5 to 0.25.
  EXPECT_TRUE(audio::definir_volume_alvo(motor_, audio::alvo_sessao("spotify.exe"), 0.25f, true));
  EXPECT_FLOAT_EQ(sessao(1).volume, 0.25f);
  EXPECT_FLOAT_EQ(sessao(2).volume, 0.25f);
  // A mute write returns the name of what it was for, here the application's identity, rather than
  // a success flag.
  EXPECT_EQ(audio::definir_mudo_alvo(motor_, audio::alvo_sessao("spotify.exe"), true), "spotify.exe");
  EXPECT_TRUE(sessao(1).mudo && sessao(2).mudo);
  // Peak: the larger of the two meters.
  EXPECT_FLOAT_EQ(audio::nivel_pico_alvo(motor_, audio::alvo_sessao("spotify.exe")), 0.6f);
  // A meter that gives NaN must not hide the other: the result falls back to the 0.3 of the
  // inactive session. A bare comparison with NaN is always false, so the outcome would depend on
  // the order of the two meters.
  sessao(2).pico = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(audio::nivel_pico_alvo(motor_, audio::alvo_sessao("spotify.exe")), 0.3f);
}

TEST_F(Motor, LeituraArredondaMetadesParaLonge) {
  struct Caso {
    float escalar;
    int lido;
  };
  // The scale is 0 to 127. 0.5 gives 63.5, which becomes 64 where truncation would give 63; 0.3
  // gives 38.1 and reads 38; 1/127 gives 1.
  for (auto [escalar, lido] : {Caso{0.5f, 64}, Caso{1.0f, 127}, Caso{0.0f, 0}, Caso{0.3f, 38}, Caso{1.0f / 127, 1}}) {
    dispositivo(saida).escalar = escalar;
    // Reading by target and reading the endpoint directly must round alike.
    EXPECT_EQ(audio::ler_volume_alvo(motor_, audio::alvo_saida), lido) << escalar;
    EXPECT_EQ(audio::ler_volume_endpoint(motor_.vol_saida).volume, lido) << escalar;
  }
}

TEST_F(Motor, MicrofoneZeroMutaEDesmutaSoComDesmutar) {
  // The loop below checks the headset too, which means nothing unless the engine holds a separate
  // communications endpoint.
  ASSERT_TRUE(motor_.vol_entrada_com);
  struct Caso {
    bool desmutar;
    bool mudo_depois;
  };
  // The rounds build on each other. The first ends at 0.5 and unmuted, so the zero written in the
  // second must really mute the devices; in the first they were already muted by the description.
  for (auto [desmutar, mudo_depois] : {Caso{true, false}, Caso{false, true}}) {
    // Zero mutes even though desmutar is true here: the flag matters only when the volume leaves
    // zero.
    EXPECT_TRUE(audio::definir_volume_alvo(motor_, audio::alvo_entrada, 0.0f, true));
    for (const char* id : {mic, headset}) {
      EXPECT_TRUE(dispositivo(id).mudo) << id;
      EXPECT_FLOAT_EQ(dispositivo(id).escalar, 0.0f);
    }
    // Leaving zero restores the volume on both microphones in either case; only the mute depends
    // on the flag.
    EXPECT_TRUE(audio::definir_volume_alvo(motor_, audio::alvo_entrada, 0.5f, desmutar));
    for (const char* id : {mic, headset}) {
      EXPECT_EQ(dispositivo(id).mudo, mudo_depois) << id << " desmutar=" << desmutar;
      EXPECT_FLOAT_EQ(dispositivo(id).escalar, 0.5f);
    }
  }
  // From a volume above 0.005 a write does not unmute, even with desmutar.
  dispositivo(mic).mudo = true;
  EXPECT_TRUE(audio::definir_volume_microfone(motor_, 0.7f, true));
  EXPECT_TRUE(dispositivo(mic).mudo);
  // Mute writes reach both endpoints; reads use the console one alone.
  EXPECT_EQ(audio::definir_mudo_alvo(motor_, audio::alvo_entrada, false), "mic");
  EXPECT_FALSE(dispositivo(mic).mudo || dispositivo(headset).mudo);
  // Mutes the headset alone, so the two endpoints disagree and the read below shows which one it
  // uses.
  dispositivo(headset).mudo = true;
  EXPECT_EQ(audio::ler_mudo_alvo(motor_, audio::alvo_entrada), audio::Mudo::nao);
}

TEST_F(Motor, MicrofoneDeComunicacoesIgualAoConsoleNaoEDuplicado) {
  maquina_->audio().definir_padrao(Fluxo::entrada, Papel::comunicacoes, mic);
  audio::atualizar_sessoes(motor_);
  // When both roles point to one device the second endpoint is dropped, so a microphone write goes
  // to that device once.
  EXPECT_FALSE(motor_.vol_entrada_com);
  EXPECT_FALSE(motor_.id_entrada_com);
  // The description starts the headset muted. It is cleared first so that a write still reaching
  // the old endpoint would show up as a mute.
  dispositivo(headset).mudo = false;
  (void)audio::definir_volume_alvo(motor_, audio::alvo_entrada, 0.0f, true);
  EXPECT_FALSE(dispositivo(headset).mudo);
}

TEST_F(Motor, MasterNuncaMexeNoMudoDaSaida) {
  // Both mute states are tried with each volume: zero must not mute the output as it does the
  // microphone, and a rise must not unmute it. Values out of range are clamped, so 2.0 is stored
  // as 1.0 and -1.0 as 0.0.
  for (bool mudo : {true, false})
    for (float x : {0.0f, 0.3f, 1.0f, 2.0f, -1.0f}) {
      dispositivo(saida).mudo = mudo;
      EXPECT_TRUE(audio::definir_volume_alvo(motor_, audio::alvo_saida, x, true));
      EXPECT_EQ(dispositivo(saida).mudo, mudo);
      EXPECT_FLOAT_EQ(dispositivo(saida).escalar, std::clamp(x, 0.0f, 1.0f));
    }
}

TEST_F(Motor, AlvosSemObjeto) {
  // Nothing, and an application without sessions: reads give nothing, writes
  // do nothing; a mute write still names the application it was for.
  for (const auto& alvo : {audio::alvo_nada, audio::alvo_sessao("nada.exe"), audio::alvo_sessao("")}) {
    SCOPED_TRACE(alvo.identidade);
    EXPECT_FALSE(audio::ler_volume_alvo(motor_, alvo));
    // Unknown is a separate answer from unmuted, so a caller can tell a missing target from one
    // that is audible.
    EXPECT_EQ(audio::ler_mudo_alvo(motor_, alvo), audio::Mudo::desconhecido);
    EXPECT_FALSE(audio::alvo_disponivel(motor_, alvo));
    EXPECT_EQ(audio::nivel_pico_alvo(motor_, alvo), 0.0f);
    EXPECT_FALSE(audio::definir_volume_alvo(motor_, alvo, 0.1f, true));
  }
  EXPECT_FALSE(audio::definir_mudo_alvo(motor_, audio::alvo_nada, true));
  // The returned name therefore does not prove that any session was muted.
  EXPECT_EQ(audio::definir_mudo_alvo(motor_, audio::alvo_sessao("nada.exe"), true), "nada.exe");
}

TEST_F(Motor, SessaoDeAppEncerradoFalhaAteORescan) {
  sessao(3).encerrada = true;  // Discord quit
  // The closed session is still in the engine's list, but calls on it fail, so the read gives
  // nothing instead of a stale value.
  EXPECT_FALSE(audio::ler_volume_alvo(motor_, audio::alvo_sessao("discord.exe")));
  EXPECT_EQ(audio::ler_mudo_alvo(motor_, audio::alvo_sessao("discord.exe")), audio::Mudo::desconhecido);
  EXPECT_FALSE(audio::definir_volume_sessoes(motor_, "discord.exe", 0.5f));
  // Availability is answered from the list and not by calling the session, so it stays true until
  // the next rescan drops the entry.
  EXPECT_TRUE(audio::alvo_disponivel(motor_, audio::alvo_sessao("discord.exe")));
  audio::atualizar_sessoes(motor_);
  EXPECT_FALSE(audio::alvo_disponivel(motor_, audio::alvo_sessao("discord.exe")));
}

TEST_F(Motor, LeiturasEPicosNaoEnumeram) {
  // The counters are taken after the rescan in SetUp, so the comparisons below count only what the
  // loop causes.
  const auto enumeracoes = maquina_->audio().enumeracoes_sessoes();
  const auto padroes = maquina_->audio().padroes_consultados();
  const auto ativacoes = maquina_->audio().ativacoes();
  for (int i = 0; i < 10; ++i)
    for (const auto& alvo : {audio::alvo_saida, audio::alvo_entrada, audio::alvo_sessao("spotify.exe"),
                             audio::alvo_sessao("#sistema"), audio::alvo_sessao("discord.exe")}) {
      (void)audio::ler_volume_alvo(motor_, alvo);
      (void)audio::ler_mudo_alvo(motor_, alvo);
      (void)audio::nivel_pico_alvo(motor_, alvo);
      (void)audio::definir_volume_alvo(motor_, alvo, 0.5f, true);
    }
  EXPECT_EQ(maquina_->audio().enumeracoes_sessoes(), enumeracoes);
  EXPECT_EQ(maquina_->audio().padroes_consultados(), padroes);
  EXPECT_EQ(maquina_->audio().ativacoes(), ativacoes);
  // A rescan with unchanged defaults enumerates but activates nothing.
  audio::atualizar_sessoes(motor_);
  EXPECT_EQ(maquina_->audio().ativacoes(), ativacoes);
  // Exactly one enumeration per rescan.
  EXPECT_EQ(maquina_->audio().enumeracoes_sessoes(), enumeracoes + 1);
}

TEST_F(Motor, DispositivoInvalidadoForcaRefresh) {
  const auto ativacoes = maquina_->audio().ativacoes();
  maquina_->audio().falhar_proximas_enumeracoes(1);
  audio::atualizar_sessoes(motor_);
  // Only one failure was armed, so the empty list shows that the rescan does not enumerate again
  // after reactivating the endpoints; the sessions come back with the next rescan.
  EXPECT_TRUE(motor_.sessoes.empty());
  EXPECT_TRUE(motor_.medidores.empty());
  EXPECT_GT(maquina_->audio().ativacoes(), ativacoes);  // endpoints activated again
  audio::atualizar_sessoes(motor_);
  EXPECT_EQ(motor_.sessoes.size(), 5u);
  // Any other failure only leaves the lists empty.
  const auto depois = maquina_->audio().ativacoes();
  // With this error code the endpoints are kept, as the unchanged activation count shows.
  maquina_->audio().falhar_proximas_enumeracoes(1, plataforma::e_falha);
  audio::atualizar_sessoes(motor_);
  EXPECT_TRUE(motor_.sessoes.empty());
  EXPECT_EQ(maquina_->audio().ativacoes(), depois);
}

TEST_F(Motor, AtivacaoQueFalhaETentadaDeNovo) {
  maquina_->audio().definir_padrao(Fluxo::saida, "{nova}.{x}");
  auto& nova = maquina_->audio().adicionar(Fluxo::saida, "{nova}.{x}", "USB");
  // Makes activation fail on a device that exists and is the default.
  nova.falha_ativar_volume = true;
  audio::atualizar_sessoes(motor_);
  EXPECT_FALSE(motor_.vol_saida);
  // A failed activation leaves no id behind, and the next refresh tries the same device again.
  EXPECT_FALSE(motor_.id_saida);
  EXPECT_FALSE(audio::alvo_disponivel(motor_, audio::alvo_saida));
  EXPECT_FALSE(audio::ler_volume_alvo(motor_, audio::alvo_saida));
  EXPECT_EQ(audio::ler_mudo_alvo(motor_, audio::alvo_saida), audio::Mudo::desconhecido);
  nova.falha_ativar_volume = false;
  // Refreshing the endpoints alone is enough to recover the output; no session rescan is needed.
  audio::atualizar_endpoints_padrao(motor_, false);
  EXPECT_TRUE(motor_.vol_saida);
  EXPECT_EQ(motor_.id_saida, "{nova}.{x}");
  // No output device at all: no sessions.
  maquina_->audio().remover("{nova}.{x}");
  audio::atualizar_sessoes(motor_);
  // Losing the device clears the volume, the meter and the session manager together, so none of
  // them outlives it.
  EXPECT_FALSE(motor_.vol_saida || motor_.medidor_saida || motor_.sessoes_saida);
  EXPECT_TRUE(motor_.sessoes.empty());
}

TEST_F(Motor, EndpointsEProcessos) {
  EXPECT_EQ(audio::ler_endpoint(motor_, false).mudo, audio::Mudo::nao);
  EXPECT_FLOAT_EQ(audio::ler_endpoint(motor_, false).escalar, 0.5f);
  // The first flag picks input over output. An input write reaches the communications headset as
  // well.
  EXPECT_TRUE(audio::definir_endpoint(motor_, true, true, 0.8f, audio::Mudo::nao));
  EXPECT_FLOAT_EQ(dispositivo(headset).escalar, 0.8f);
  EXPECT_FALSE(dispositivo(headset).mudo);
  // With the second flag false the 0.1 is not written and the output stays at 0.5, yet the call
  // still succeeds.
  EXPECT_TRUE(audio::definir_endpoint(motor_, false, false, 0.1f, audio::Mudo::desconhecido));
  EXPECT_FLOAT_EQ(dispositivo(saida).escalar, 0.5f);
  dispositivo(saida).db = -20.0f;
  EXPECT_EQ(audio::nivel_db_endpoint(motor_.vol_saida), -20.0f);
  // A null endpoint is accepted and gives no value.
  EXPECT_FALSE(audio::nivel_db_endpoint(nullptr));
  EXPECT_EQ(audio::ler_volume_endpoint(nullptr).mudo, audio::Mudo::desconhecido);
  // From here calls on the microphone fail: mute becomes unknown and the peak 0 instead of the
  // described 0.05.
  dispositivo(mic).falha_chamadas = true;
  EXPECT_EQ(audio::ler_volume_endpoint(motor_.vol_entrada).mudo, audio::Mudo::desconhecido);
  EXPECT_EQ(audio::nivel_pico_alvo(motor_, audio::alvo_entrada), 0.0f);
  // Per process: the first session of that pid only; pid 0 never.
  auto& p = maquina_->processos();
  // Matching is by process id, not by application: pid 11 is Spotify too, but its session keeps
  // 0.5.
  EXPECT_TRUE(audio::aplicar_sessoes_processo(motor_.sessoes_saida, p, 10, true, 0.3f, audio::Mudo::sim));
  EXPECT_FLOAT_EQ(sessao(1).volume, 0.3f);
  EXPECT_TRUE(sessao(1).mudo);
  EXPECT_FLOAT_EQ(sessao(2).volume, 0.5f);
  // The system session does exist under pid 0 and is still refused.
  EXPECT_FALSE(audio::aplicar_sessoes_processo(motor_.sessoes_saida, p, 0, true, 0.3f, audio::Mudo::sim));
  EXPECT_FALSE(audio::aplicar_sessoes_processo(motor_.sessoes_saida, p, 99, true, 0.3f, audio::Mudo::sim));
  EXPECT_FALSE(audio::aplicar_sessoes_processo(nullptr, p, 10, true, 0.3f, audio::Mudo::sim));
  // A process whose path cannot be read is passed over.
  p.adicionar(20, plataforma::simulada::DadosProcesso{"C:\\D\\Discord.exe", std::nullopt, "usuario", false, {}});
  EXPECT_FALSE(audio::aplicar_sessoes_processo(motor_.sessoes_saida, p, 20, true, 0.3f, audio::Mudo::nao));
  EXPECT_FLOAT_EQ(sessao(3).volume, 1.0f);
}

TEST_F(Motor, IdentidadesDerivadasNomeiamSessoes) {
  // Both processes run the same javaw.exe; the command line of this one is what turns its identity
  // into minecraft.java, while pid 41 stays javaw.exe.
  maquina_->processos().adicionar(40, "C:\\Java\\bin\\javaw.exe", "javaw -cp x net.minecraft.client.Main");
  maquina_->processos().adicionar(41, "C:\\Java\\bin\\javaw.exe");
  maquina_->processos().adicionar(42, "");  // path unreadable: skipped
  for (uint32_t pid : {40u, 41u, 42u}) maquina_->audio().adicionar_sessao(saida, pid);
  audio::atualizar_sessoes(motor_);
  // The new sessions join the active group after Discord, in the order they were added, and pid 42
  // is absent.
  EXPECT_EQ(nomes(motor_), (std::vector<std::string>{"spotify.exe", "discord.exe", "minecraft.java", "javaw.exe",
                                                     "#sistema", "spotify.exe", "chrome.exe"}));
  // The first path seen for an identity stays.
  motor_.caminhos["chrome.exe"] = "C:\\antigo\\chrome.exe";
  audio::atualizar_sessoes(motor_);
  EXPECT_EQ(motor_.caminhos.at("chrome.exe"), "C:\\antigo\\chrome.exe");
}

}  // namespace
