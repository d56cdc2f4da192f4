/*
 * Checks the shared media state that the media thread publishes and other code reads. Readers get
 * a snapshot whose position is carried forward from the last update, and whose playing flag may be
 * overridden for a short time by what a button press is expected to do. Commands travel back to
 * the thread over a channel. A virtual clock moves only when told to, so carried positions and
 * expiry can be checked exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/midia/estado.h"
#include "plataforma/simulada/relogio_virtual.h"

namespace {

using namespace std::chrono_literals;

struct Estado : testing::Test {
  plataforma::simulada::RelogioVirtual relogio;
  std::shared_ptr<midia::EstadoMidiaCompartilhado> m = std::make_shared<midia::EstadoMidiaCompartilhado>();
  // The fixture holds the receiving end too, since sends fail once it is gone.
  std::pair<midia::EmissorMidia, comum::Receptor<midia::ComandoMidia>> canal = comum::canal<midia::ComandoMidia>();
  midia::AcessoMidia acesso{canal.first, m};

  // Plays the media thread's part: all fields change under one lock, together with the time of
  // reading from which the position is carried. Seeking is allowed only with a known duration, so
  // a test that needs other permissions sets them afterwards.
  void publicar(const std::string& app, double posicao, double duracao, bool tocando, double taxa = 1) {
    std::lock_guard g(m->trava);
    m->app = app;
    m->posicao = posicao;
    m->duracao = duracao;
    m->tocando = tocando;
    m->taxa = taxa;
    m->atualizado = relogio.monotonico();
    m->pode_buscar = duracao > 0;
    m->gerenciador_pronto = true;
  }
  std::optional<midia::EstadoMidia> agora() { return midia::estado_atual(*m, relogio); }
  // Empties the queue, so each call returns just what was sent since the last one.
  std::vector<midia::ComandoMidia> enviados() {
    std::vector<midia::ComandoMidia> r;
    while (auto c = canal.second.tentar_receber()) r.push_back(*c);
    return r;
  }
};

TEST_F(Estado, SemSessaoNaoHaInstantaneo) {
  EXPECT_FALSE(agora());
  // The answers are 1 for playing, 0 for paused and 2 for unknown.
  EXPECT_EQ(midia::app_tocando(*m, relogio, "spotify.exe"), 2);
  EXPECT_FALSE(midia::buscar_posicao(acesso, relogio, 3));
  EXPECT_FALSE(midia::tocar_ou_pausar_so(acesso, "tocar"));
  EXPECT_FALSE(midia::comando_pela_sessao(*m, relogio, "proxima", "spotify.exe"));
  EXPECT_TRUE(enviados().empty());
}

// While playing, 10.0 + 2 × 1.5 = 13.0. A duration of 12 caps that at 12.0, a duration of 0 means
// unknown and sets no cap, and a paused player stays at 10.0.
TEST_F(Estado, PosicaoLevadaAdiantePelaTaxaELimitadaPelaDuracao) {
  struct Caso {
    bool tocando;
    double duracao, esperado;
  };
  // Read at 10.0 s, 2 s ago, at rate 1.5.
  for (const Caso& c : {Caso{true, 0, 13.0}, {true, 100, 13.0}, {true, 12, 12.0}, {false, 100, 10.0}}) {
    publicar("spotify.exe", 10.0, c.duracao, c.tocando, 1.5);
    relogio.avancar(2s);
    auto e = agora();
    ASSERT_TRUE(e);
    EXPECT_DOUBLE_EQ(e->posicao, c.esperado) << c.tocando << " " << c.duracao;
  }
}

TEST_F(Estado, TocarOtimistaDuraTresSegundos) {
  publicar("spotify.exe", 0, 100, true);
  auto e = agora();
  // The mark expects the opposite of the snapshot it is given, here paused, because the snapshot
  // says playing.
  midia::marcar_tocar_atual(*m, relogio, *e);
  EXPECT_FALSE(agora()->tocando);  // the thread has not seen the pause yet
  relogio.avancar(2900ms);
  EXPECT_FALSE(agora()->tocando);
  // The carried position uses the real playing flag.
  EXPECT_NEAR(agora()->posicao, 2.9, 1e-9);
  // A second press within the 3 s flips it back.
  midia::marcar_tocar_atual(*m, relogio, *agora());
  EXPECT_TRUE(agora()->tocando);
  {
    std::lock_guard g(m->trava);
    m->tocando = false;
  }
  // The second press expects playing, and that still hides the pause just published.
  EXPECT_TRUE(agora()->tocando);
  // The second press restarted the period, and at exactly 3 s it is already over.
  relogio.avancar(3s);
  EXPECT_FALSE(agora()->tocando);  // expired: the thread's value again
}

// The mark is tied to the app in the snapshot, so a press meant for one player cannot change what
// is shown for the next.
TEST_F(Estado, OtimistaDeOutroAppNaoValeParaOAtual) {
  publicar("spotify.exe", 0, 100, true);
  auto e = *agora();
  e.app = "vlc";
  midia::marcar_tocar_atual(*m, relogio, e);
  EXPECT_TRUE(agora()->tocando);
}

TEST_F(Estado, AppTocandoComEntradaOtimista) {
  publicar("spotify.exe", 0, 100, true);
  {
    std::lock_guard g(m->trava);
    m->sessoes = {{"spotify.exe", 1}, {"308046b0af4a39cb", 0}};
  }
  EXPECT_EQ(midia::app_tocando(*m, relogio, "spotify.exe"), 1);
  EXPECT_EQ(midia::app_tocando(*m, relogio, "firefox.exe"), 0);
  EXPECT_EQ(midia::app_tocando(*m, relogio, "vlc.exe"), 2);
  EXPECT_EQ(midia::app_tocando(*m, relogio, ""), 2);
  // The lookup takes an executable name and returns the session's own id, the key used in the
  // sessions map.
  EXPECT_EQ(midia::sessao_do_app(*m, "firefox.exe"), "308046b0af4a39cb");

  midia::marcar_tocar_app(*m, relogio, "spotify.exe");  // playing: expect paused
  midia::marcar_tocar_app(*m, relogio, "vlc.exe");      // unknown: expect playing
  EXPECT_EQ(midia::app_tocando(*m, relogio, "spotify.exe"), 0);
  EXPECT_EQ(midia::app_tocando(*m, relogio, "vlc.exe"), 1);
  // The player catches up: the entry goes and the real state stands after.
  {
    std::lock_guard g(m->trava);
    m->sessoes["spotify.exe"] = 0;
  }
  // This read finds the real state equal to the expected one and removes the entry. If it stayed,
  // the change back to playing below would be hidden until it expired.
  EXPECT_EQ(midia::app_tocando(*m, relogio, "spotify.exe"), 0);
  {
    std::lock_guard g(m->trava);
    EXPECT_FALSE(m->otimistas.contains("spotify.exe"));
    m->sessoes["spotify.exe"] = 1;
  }
  EXPECT_EQ(midia::app_tocando(*m, relogio, "spotify.exe"), 1);
  relogio.avancar(3s);
  // No session ever confirmed vlc, so its entry lasts the full 3 s, and then the answer is unknown
  // again.
  EXPECT_EQ(midia::app_tocando(*m, relogio, "vlc.exe"), 2);
  std::lock_guard g(m->trava);
  EXPECT_TRUE(m->otimistas.empty());
}

TEST_F(Estado, BuscaLimitadaEEnviadaEmTicks) {
  struct Caso {
    double pedido, alvo;
  };
  // Requests are limited to the range from 0 to the duration, 200 here. NaN compares false with
  // everything and could slip through a plain limit, so it is checked to end up at 0.
  for (const Caso& c : {Caso{-5, 0}, {1e9, 200}, {12.34567891, 12.34567891}, {std::nan(""), 0}}) {
    publicar("spotify.exe", 50, 200, false);
    {
      std::lock_guard g(m->trava);
      m->inicio = 1.5;
    }
    // The player is paused, so this second must not move the position; the checks below then see
    // the target exactly.
    relogio.avancar(1s);
    ASSERT_TRUE(midia::buscar_posicao(acesso, relogio, c.pedido));
    EXPECT_DOUBLE_EQ(agora()->posicao, c.alvo);  // every reader sees it at once
    auto envios = enviados();
    ASSERT_EQ(envios.size(), 1u);
    const auto& b = std::get<midia::ComandoBusca>(envios[0]);
    EXPECT_EQ(b.app, "spotify.exe");
    // The session's start offset is added back before converting to units of 100 ns: a target of
    // 200 gives 201.5 s, or 2,015,000,000.
    EXPECT_EQ(b.alvo_100ns, int64_t((c.alvo + 1.5) * 10'000'000.0));
  }
}

TEST_F(Estado, BuscaSemPermissaoNadaFaz) {
  publicar("spotify.exe", 50, 200, false);
  {
    std::lock_guard g(m->trava);
    m->pode_buscar = false;
  }
  EXPECT_FALSE(midia::buscar_posicao(acesso, relogio, 10));
  EXPECT_DOUBLE_EQ(agora()->posicao, 50);
  EXPECT_TRUE(enviados().empty());
}

TEST_F(Estado, EnvioFalhaQuandoAThreadAcabou) {
  publicar("spotify.exe", 50, 200, false);
  { auto fim = std::move(canal.second); }
  // The receiving end has been destroyed, so the send fails and the caller is told, although the
  // state itself allows seeking.
  EXPECT_FALSE(midia::buscar_posicao(acesso, relogio, 10));
  EXPECT_FALSE(midia::tocar_ou_pausar_so(acesso, "tocar"));
}

TEST_F(Estado, TocarOuPausarSoVaiParaASessaoAtual) {
  EXPECT_FALSE(midia::tocar_ou_pausar_so(acesso, "tocar"));  // no manager yet
  {
    std::lock_guard g(m->trava);
    m->gerenciador_pronto = true;  // even with no session
  }
  EXPECT_TRUE(midia::tocar_ou_pausar_so(acesso, "tocar"));
  EXPECT_TRUE(midia::tocar_ou_pausar_so(acesso, "pausar"));
  auto envios = enviados();
  ASSERT_EQ(envios.size(), 2u);
  EXPECT_EQ(std::get<midia::ComandoPorNome>(envios[0]).nome, "tocar_so");
  // An empty app name stands for the current session.
  EXPECT_EQ(std::get<midia::ComandoPorNome>(envios[0]).app, "");
  EXPECT_EQ(std::get<midia::ComandoPorNome>(envios[1]).nome, "pausar_so");
}

// Each direction needs its own permission, and the executable must match the current session's
// app. With both permitted, "chrome.exe" is still refused, because the session belongs to spotify.
TEST_F(Estado, ComandoPelaSessaoPedePermissaoEMesmoApp) {
  publicar("spotify.exe", 0, 0, true);
  struct Caso {
    bool proxima, anterior;
    const char *nome, *exe;
    bool esperado;
  };
  const Caso casos[] = {
      {true, false, "proxima", "spotify.exe", true},  {false, true, "proxima", "spotify.exe", false},
      {false, true, "anterior", "spotify.exe", true}, {true, false, "anterior", "spotify.exe", false},
      {true, true, "proxima", "chrome.exe", false},
  };
  for (const Caso& c : casos) {
    {
      std::lock_guard g(m->trava);
      m->pode_proxima = c.proxima;
      m->pode_anterior = c.anterior;
    }
    EXPECT_EQ(midia::comando_pela_sessao(*m, relogio, c.nome, c.exe), c.esperado) << c.nome << " " << c.exe;
  }
}

}  // namespace
