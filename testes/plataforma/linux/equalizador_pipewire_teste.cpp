// The equalizer over a real, private PipeWire: what the device plays is
// measured from its monitor, tone by tone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "nucleo/equalizador/apo.h"
#include "plataforma/linux/equalizador_pipewire.h"
#include "plataforma/linux/pulse.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/servidor_pipewire.h"

namespace {

using namespace std::chrono_literals;
using plataforma::nativo::criar_equalizador_pipewire;

// The chain's level at one frequency as the page's curve computes it.
double resposta_em(const equalizador::GanhosEq& g, double f) {
  const auto pontos = equalizador::resposta_eq(g, 8001);
  for (std::size_t i = 1; i < pontos.size(); ++i)
    if (pontos[i].first >= f) {
      const auto [fa, da] = pontos[i - 1];
      const auto [fb, db] = pontos[i];
      return da + (db - da) * std::log(f / fa) / std::log(fb / fa);
    }
  return pontos.back().second;
}

class EqualizadorPipewire : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto f = apoio::ServidorPipewire::falta(); !f.empty()) GTEST_SKIP() << f;
    ASSERT_TRUE(servidor.iniciar());
  }

  static plataforma::EstadoEqSistema estado(bool ligado, const equalizador::GanhosEq& g = {}) {
    return equalizador::estado_eq_sistema(ligado, g);
  }
  // The streams the node plays into the named sink, once they settle on `esperado`.
  bool entradas(const std::string& sink, const std::string& esperado) {
    return apoio::ate([&] { return servidor.entradas_de(sink) == esperado; });
  }
  bool sem_no_pravex() {
    return apoio::ate([&] { return servidor.pw_dump().find("pravex_eq") == std::string::npos; });
  }

  apoio::ServidorPipewire servidor;
};

TEST_F(EqualizadorPipewire, NiveisDosTonsSeguemACurva) {
  struct Caso {
    const char* nome;
    equalizador::GanhosEq ganhos;
    double alto, baixo;  // the tones compared
    double diferenca;    // the first above the second, dB
  };
  const Caso casos[] = {
      {"Médios +9", {{"medios", 9}}, 1000, 100, 9},
      {"Subgraves +9", {{"subgraves", 9}}, 30, 3000, 9},
      {"Plano", {}, 1000, 100, 0},
  };
  auto eq = criar_equalizador_pipewire();
  ASSERT_TRUE(eq->disponivel());
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const pid_t tocador = servidor.tocar({c.alto, c.baixo});
    ASSERT_TRUE(entradas("dispositivo", "pacat"));
    const auto direto = servidor.capturar_inteira(1.0);
    ASSERT_TRUE(eq->aplicar(estado(true, c.ganhos)));
    ASSERT_TRUE(entradas("pravex_eq", "pacat"));
    ASSERT_TRUE(entradas("dispositivo", "pravex_eq_saida"));
    const auto filtrado = servidor.capturar_inteira(1.0);
    const double ganho_alto =
        apoio::ServidorPipewire::nivel_db(filtrado, c.alto) - apoio::ServidorPipewire::nivel_db(direto, c.alto);
    const double ganho_baixo =
        apoio::ServidorPipewire::nivel_db(filtrado, c.baixo) - apoio::ServidorPipewire::nivel_db(direto, c.baixo);
    EXPECT_NEAR(ganho_alto - ganho_baixo, c.diferenca, 1.0);
    // Preamp included, each tone is where the drawn curve puts it.
    const double preamp = estado(true, c.ganhos).preamp;
    EXPECT_NEAR(ganho_alto, resposta_em(c.ganhos, c.alto) + preamp, c.ganhos.empty() ? 0.5 : 1.0);
    EXPECT_NEAR(ganho_baixo, resposta_em(c.ganhos, c.baixo) + preamp, c.ganhos.empty() ? 0.5 : 1.0);
    ASSERT_TRUE(eq->aplicar(estado(false)));
    servidor.parar_tocador(tocador);
    ASSERT_TRUE(entradas("dispositivo", ""));
  }
}

// Held still, the chain is the band table's cookbook filters and its preamp,
// tone by tone, to a few hundredths of a dB of the drawn curve.
TEST_F(EqualizadorPipewire, RespostaFirmeEAdaTabela) {
  const equalizador::GanhosEq cinema{{"subgraves", 5}, {"graves", 3},   {"medgraves", 1}, {"medios", 2},
                                     {"medagudos", 1}, {"presenca", 2}, {"agudos", 3}};
  const double tons[] = {60, 1000, 6000};
  servidor.tocar({tons[0], tons[1], tons[2]});
  ASSERT_TRUE(entradas("dispositivo", "pacat"));
  const auto direto = servidor.capturar_inteira(1.0);
  auto eq = criar_equalizador_pipewire();
  ASSERT_TRUE(eq->aplicar(estado(true, cinema)));
  ASSERT_TRUE(entradas("pravex_eq", "pacat"));
  ASSERT_TRUE(entradas("dispositivo", "pravex_eq_saida"));
  const auto filtrado = servidor.capturar_inteira(1.0);
  for (const double f : tons) {
    SCOPED_TRACE(f);
    const double ganho = apoio::ServidorPipewire::nivel_db(filtrado, f) - apoio::ServidorPipewire::nivel_db(direto, f);
    EXPECT_NEAR(ganho, resposta_em(cinema, f) + estado(true, cinema).preamp, 0.03);
  }
}

// Off takes the streams back to the device and the chain away; while on, the
// sound server's lists show the device alone, with the applications' streams
// as its sessions.
TEST_F(EqualizadorPipewire, DesligadoDevolveOsFluxosEAListaSoMostraODispositivo) {
  const pid_t tocador = servidor.tocar({440});
  ASSERT_TRUE(entradas("dispositivo", "pacat"));
  auto eq = criar_equalizador_pipewire();
  ASSERT_TRUE(eq->aplicar(estado(true, {{"graves", 3}})));
  ASSERT_TRUE(entradas("pravex_eq", "pacat"));
  EXPECT_NE(servidor.pactl("list short sinks").find("pravex_eq"), std::string::npos);

  auto pulse = plataforma::nativo::criar_servicos_pulse();
  ASSERT_TRUE(pulse);
  auto enumerador = *pulse->audio->criar_enumerador();
  auto saidas = *enumerador->ativos(plataforma::Fluxo::saida);
  ASSERT_EQ(*saidas->contagem(), 1);
  EXPECT_EQ(*(*saidas->item(0))->nome_amigavel(), u"Dispositivo");
  auto padrao = enumerador->padrao(plataforma::Fluxo::saida, plataforma::Papel::multimidia);
  ASSERT_TRUE(padrao);
  EXPECT_EQ(*(*padrao)->id(), u"dispositivo");
  // The application's stream, not the chain's playback (the system sounds'
  // lasting session, which the server's stream-restore table gives, has no
  // process).
  auto sessoes = *(*(*padrao)->ativar_sessoes())->enumerar();
  std::vector<uint32_t> processos;
  for (int i = 0; i < *sessoes->contagem(); ++i)
    if (const uint32_t p = *(*sessoes->sessao(i))->controle()->processo(); p != 0) processos.push_back(p);
  EXPECT_EQ(processos, std::vector<uint32_t>{static_cast<uint32_t>(tocador)});
  // Were the session manager to make the equalizer the default, the default
  // would still be the device behind it.
  servidor.pactl("set-default-sink pravex_eq");
  ASSERT_TRUE(apoio::ate([&] { return servidor.pactl("get-default-sink") == "pravex_eq"; }));
  padrao = enumerador->padrao(plataforma::Fluxo::saida, plataforma::Papel::multimidia);
  ASSERT_TRUE(padrao);
  EXPECT_EQ(*(*padrao)->id(), u"dispositivo");
  servidor.pactl("set-default-sink dispositivo");

  ASSERT_TRUE(eq->aplicar(estado(false)));
  EXPECT_TRUE(sem_no_pravex());
  EXPECT_TRUE(entradas("dispositivo", "pacat"));
}

// The chain belongs to the program's process: killed, it leaves nothing and
// the stream plays on the device again.
TEST_F(EqualizadorPipewire, ProgramaMortoNaoDeixaNos) {
  servidor.tocar({440});
  ASSERT_TRUE(entradas("dispositivo", "pacat"));
  const pid_t programa = ::fork();
  ASSERT_GE(programa, 0);
  if (programa == 0) {
    auto eq = criar_equalizador_pipewire();
    (void)eq->aplicar(estado(true, {{"medios", 6}}));
    for (;;) ::pause();
  }
  const bool movido = entradas("pravex_eq", "pacat");
  ::kill(programa, SIGKILL);
  int st = 0;
  ::waitpid(programa, &st, 0);
  ASSERT_TRUE(movido);
  EXPECT_TRUE(sem_no_pravex());
  EXPECT_EQ(servidor.pactl("list short sinks").find("pravex_eq"), std::string::npos);
  EXPECT_TRUE(entradas("dispositivo", "pacat"));

  // The next start, the equalizer on from the first moment, takes the stream
  // that was already playing, whatever the dead copy left in the session
  // manager's routing, and again after it is switched off and on.
  auto eq = criar_equalizador_pipewire();
  for (int vez = 0; vez < 3; ++vez) {
    SCOPED_TRACE(vez);
    ASSERT_TRUE(eq->aplicar(estado(true, {{"medios", 6}})));
    EXPECT_TRUE(entradas("pravex_eq", "pacat"));
    EXPECT_TRUE(entradas("dispositivo", "pravex_eq_saida"));
    ASSERT_TRUE(eq->aplicar(estado(false)));
    EXPECT_TRUE(entradas("dispositivo", "pacat"));
  }
}

// A stream the user sent to another output (by its device when it started,
// or moved there by a mixer before or while the equalizer runs) stays there
// when the equalizer comes on, at the level it had. Each on a server of its
// own: the session manager remembers a move for the next stream of the same
// program.
enum class Escolha { dispositivo, movido_antes, movido_depois };
class FluxoNumaSaidaEscolhida : public EqualizadorPipewire, public ::testing::WithParamInterface<Escolha> {};

TEST_P(FluxoNumaSaidaEscolhida, FicaNelaAoLigar) {
  ASSERT_TRUE(servidor.criar_sink("cabo"));
  const Escolha como = GetParam();
  servidor.tocar({440}, 20, como == Escolha::dispositivo ? "cabo" : "");
  // On a loaded machine the sound server can lose a move of a stream it is
  // still linking, the equalizer not even running: the mixer's user would
  // move it again, and so does this.
  const auto mover = [&] {
    return apoio::ate(
        [&] {
          servidor.pactl("move-sink-input " + servidor.indice_pulse("pacat") + " cabo");
          return apoio::ate([&] { return servidor.entradas_de("cabo") == "pacat"; }, std::chrono::seconds(3));
        },
        std::chrono::seconds(20));
  };
  if (como == Escolha::movido_antes) {
    ASSERT_TRUE(entradas("dispositivo", "pacat"));
    ASSERT_TRUE(mover());
  }
  auto eq = criar_equalizador_pipewire();
  if (como == Escolha::movido_depois) {
    ASSERT_TRUE(eq->aplicar(estado(true, {{"medios", 6}})));
    ASSERT_TRUE(entradas("pravex_eq", "pacat"));
    ASSERT_TRUE(mover()) << "dispositivo: " << servidor.entradas_de("dispositivo")
                         << "; pravex_eq: " << servidor.entradas_de("pravex_eq");
  }
  ASSERT_TRUE(entradas("cabo", "pacat")) << "dispositivo: " << servidor.entradas_de("dispositivo")
                                         << "; pravex_eq: " << servidor.entradas_de("pravex_eq")
                                         << "; indice: " << servidor.indice_pulse("pacat");
  const double antes = apoio::ServidorPipewire::nivel_db(servidor.capturar_inteira(1.0, "cabo"), 440);
  ASSERT_TRUE(eq->aplicar(estado(true, {{"medios", 6}})));
  ASSERT_TRUE(entradas("dispositivo", "pravex_eq_saida"));
  const double depois = apoio::ServidorPipewire::nivel_db(servidor.capturar_inteira(1.0, "cabo"), 440);
  EXPECT_EQ(servidor.entradas_de("cabo"), "pacat");
  EXPECT_EQ(servidor.entradas_de("pravex_eq"), "");
  EXPECT_NEAR(depois, antes, 0.5);
}
INSTANTIATE_TEST_SUITE_P(Escolhas, FluxoNumaSaidaEscolhida,
                         ::testing::Values(Escolha::dispositivo, Escolha::movido_antes, Escolha::movido_depois));

// The user choosing another default output while the equalizer is on: the
// chain plays there, and the streams stay in the chain.
TEST_F(EqualizadorPipewire, SaidaPadraoNovaRecebeOEqualizador) {
  ASSERT_TRUE(servidor.criar_sink("fones"));
  servidor.tocar({440});
  auto eq = criar_equalizador_pipewire();
  ASSERT_TRUE(eq->aplicar(estado(true, {{"graves", 3}})));
  ASSERT_TRUE(entradas("pravex_eq", "pacat"));
  ASSERT_TRUE(entradas("dispositivo", "pravex_eq_saida"));
  for (const std::string saida : {"fones", "dispositivo"}) {
    SCOPED_TRACE(saida);
    servidor.pactl("set-default-sink " + saida);
    EXPECT_TRUE(entradas(saida, "pravex_eq_saida"));
    EXPECT_TRUE(entradas(saida == "fones" ? "dispositivo" : "fones", ""));
    EXPECT_EQ(servidor.entradas_de("pravex_eq"), "pacat");
  }
}

// Gains changed while the chain plays: the level follows, with no gap and no
// jump beyond the filter's own step: the tone's largest step between two
// samples plus the change of its amplitude. The change is spread over a few
// periods, but a busy machine may hand all its steps to one period, so the
// whole change is the bound; a reload would show as silence, a click as more.
TEST_F(EqualizadorPipewire, GanhoMudadoAoVivoSemEstalo) {
  servidor.tocar({1000});
  auto eq = criar_equalizador_pipewire();
  ASSERT_TRUE(eq->aplicar(estado(true)));
  ASSERT_TRUE(entradas("pravex_eq", "pacat"));
  ASSERT_TRUE(entradas("dispositivo", "pravex_eq_saida"));
  // The bass raised 6 dB brings the preamp, and so the 1 kHz tone, down.
  const equalizador::GanhosEq graves{{"graves", 6}};
  const auto mudar = [&] {
    auto captura = std::async(std::launch::async, [&] { return servidor.capturar(3.0); });
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(eq->aplicar(estado(true, graves)));
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(eq->aplicar(estado(true)));
    return captura.get();
  };
  // A busy machine may starve the graph for a moment; a reload would
  // silence every try.
  auto x = mudar();
  for (int i = 0; i < 2 && apoio::ServidorPipewire::silencio(x); ++i) x = mudar();
  ASSERT_GT(x.size(), 2u * apoio::ServidorPipewire::taxa);
  const auto vazio = apoio::ServidorPipewire::silencio(x);
  EXPECT_FALSE(vazio) << "silêncio em " << vazio.value_or(0);

  // Levels: the middle of the capture is lower by about the preamp.
  const auto trecho = [&](double de, double ate) {
    return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(de * apoio::ServidorPipewire::taxa),
                              x.begin() + static_cast<std::ptrdiff_t>(ate * apoio::ServidorPipewire::taxa));
  };
  const double antes = apoio::ServidorPipewire::nivel_db(trecho(0.1, 0.6), 1000);
  const double meio = apoio::ServidorPipewire::nivel_db(trecho(1.2, 1.6), 1000);
  EXPECT_NEAR(meio - antes, estado(true, graves).preamp + resposta_em(graves, 1000), 1.0);

  float pico = 0;
  for (float v : x) pico = std::max(pico, std::abs(v));
  const double mudanca = pico * (1 - std::pow(10.0, (meio - antes) / 20));
  const double passo = pico * 2 * std::numbers::pi * 1000 / apoio::ServidorPipewire::taxa + std::abs(mudanca);
  double maior = 0;
  for (std::size_t i = 1; i < x.size(); ++i) maior = std::max(maior, static_cast<double>(std::abs(x[i] - x[i - 1])));
  EXPECT_LE(maior, passo * 1.05);
}

// A band moved, or a profile chosen, while a tone at the band's own
// frequency plays: the level glides, each sample within the tone's own
// largest step at the loudest it gets. A filter restarted from silence, or a
// preamp that moves in steps, jumps by many times that.
TEST_F(EqualizadorPipewire, BandaMovidaSemSaltoNaSuaFrequencia) {
  struct Caso {
    const char* nome;
    double frequencia;
    equalizador::GanhosEq ganhos;
  };
  const Caso casos[] = {
      {"Subgraves +9", 60, {{"subgraves", 9}}},
      {"Médios -9", 1000, {{"medios", -9}}},
      {"Graves+", 150, {{"subgraves", 8}, {"graves", 5}, {"medgraves", 2}, {"agudos", 1}}},
  };
  auto eq = criar_equalizador_pipewire();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const pid_t tocador = servidor.tocar({c.frequencia});
    ASSERT_TRUE(eq->aplicar(estado(true)));
    ASSERT_TRUE(entradas("pravex_eq", "pacat"));
    ASSERT_TRUE(entradas("dispositivo", "pravex_eq_saida"));
    const auto mudar = [&] {
      auto captura = std::async(std::launch::async, [&] { return servidor.capturar(2.4); });
      std::this_thread::sleep_for(800ms);
      EXPECT_TRUE(eq->aplicar(estado(true, c.ganhos)));
      std::this_thread::sleep_for(800ms);
      EXPECT_TRUE(eq->aplicar(estado(true)));
      return captura.get();
    };
    // The largest step against the tone's own. A busy machine may starve
    // the graph for a period, which shows as a jump once; a click made by
    // the change shows on every try.
    const auto razao = [&](const std::vector<float>& x) {
      float pico = 0;
      for (float v : x) pico = std::max(pico, std::abs(v));
      const double passo = pico * 2 * std::numbers::pi * c.frequencia / apoio::ServidorPipewire::taxa;
      double maior = 0;
      for (std::size_t i = 1; i < x.size(); ++i)
        maior = std::max(maior, static_cast<double>(std::abs(x[i] - x[i - 1])));
      return maior / passo;
    };
    auto x = mudar();
    ASSERT_GT(x.size(), 2u * apoio::ServidorPipewire::taxa);
    double menor = razao(x);
    for (int i = 0; i < 2 && menor > 1.05; ++i) menor = std::min(menor, razao(mudar()));
    EXPECT_LE(menor, 1.05);
    ASSERT_TRUE(eq->aplicar(estado(false)));
    servidor.parar_tocador(tocador);
    ASSERT_TRUE(entradas("dispositivo", ""));
  }
}

// Without PipeWire the equalizer is unavailable; a state given meanwhile is
// not lost: it is applied when the server comes up.
TEST(EqualizadorPipewireSemServidor, AplicaOUltimoEstadoQuandoOServidorResponde) {
  if (auto f = apoio::ServidorPipewire::falta(); !f.empty()) GTEST_SKIP() << f;
  apoio::ServidorPipewire servidor;
  ::setenv("XDG_RUNTIME_DIR", servidor.pasta_execucao().c_str(), 1);  // no server there yet
  auto eq = criar_equalizador_pipewire();
  EXPECT_FALSE(eq->disponivel());
  EXPECT_FALSE(eq->aplicar(equalizador::estado_eq_sistema(true, {{"medios", 3}})));
  ASSERT_TRUE(servidor.iniciar());
  EXPECT_TRUE(apoio::ate([&] { return eq->disponivel(); }));
  EXPECT_TRUE(apoio::ate([&] { return servidor.entradas_de("dispositivo") == "pravex_eq_saida"; }));
}

// A server that ends is noticed without a periodic look, and one that
// starts again in its place is found as its socket appears: the chain comes
// back with the last state.
TEST_F(EqualizadorPipewire, ServidorQueVoltaRecebeACadeiaDeNovo) {
  auto eq = criar_equalizador_pipewire();
  ASSERT_TRUE(eq->aplicar(estado(true, {{"medios", 3}})));
  ASSERT_TRUE(entradas("dispositivo", "pravex_eq_saida"));
  servidor.parar();
  EXPECT_TRUE(apoio::ate([&] { return !eq->disponivel(); }));
  ASSERT_TRUE(servidor.iniciar());
  EXPECT_TRUE(apoio::ate([&] { return eq->disponivel(); }));
  EXPECT_TRUE(entradas("dispositivo", "pravex_eq_saida"));
}

}  // namespace
