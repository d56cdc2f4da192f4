/*
 * Drives the reader of media sessions against simulated players and a virtual clock. The first
 * tests call its passes directly: they add or alter a simulated session, run a pass, and read the
 * result back from the shared record, with the position carried to the clock's present time. The
 * later ones start the real thread with midia::iniciar and cannot call a pass, so they move the
 * clock and poll until a wake-up count or a flag of the record shows how far the thread got. Those
 * tests give up their access before joining, since the thread ends when its command senders are
 * gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "nucleo/comum/siphash.h"
#include "nucleo/midia/sessoes.h"
#include "plataforma/simulada/midia_simulada.h"
#include "plataforma/simulada/relogio_virtual.h"
#include "testes/apoio/esperar.h"

namespace {

using namespace std::chrono_literals;
using plataforma::simulada::DadosSessaoSimulada;
using plataforma::simulada::MidiaSimulada;
using plataforma::simulada::SessaoSimulada;

// The simulated timeline counts in ticks of 100 ns, so one second is 10'000'000 ticks and 200 *
// s_100ns is a track of 200 s.
constexpr int64_t s_100ns = 10'000'000;

// The bytes are shared and const, so a test changes a cover by putting a new vector in the
// session, not by writing into the one already handed out.
std::shared_ptr<const std::vector<uint8_t>> bytes(std::initializer_list<uint8_t> b) {
  return std::make_shared<const std::vector<uint8_t>>(b);
}

// Status 4 is playing and 5 is paused. The start is left at its default, and the tests below count
// on that being 0: position 10 s and end 200 s must come out as 10 and 200.
DadosSessaoSimulada player(const std::string& app, bool tocando, const std::string& titulo = "Faixa") {
  DadosSessaoSimulada d;
  d.app = app;
  d.titulo = titulo;
  d.artista = "Artista";
  d.status = tocando ? 4 : 5;
  d.fim = 200 * s_100ns;
  d.posicao = 10 * s_100ns;
  return d;
}

// Members are initialised in the order they are declared. The reader's initialiser calls
// sistema(), which copies relogio and sim, and also takes estado, so it has to stay below all of
// them.
struct Sessoes : testing::Test {
  std::shared_ptr<plataforma::simulada::RelogioVirtual> relogio =
      std::make_shared<plataforma::simulada::RelogioVirtual>();
  std::shared_ptr<MidiaSimulada> sim = std::make_shared<MidiaSimulada>(relogio);
  std::shared_ptr<midia::EstadoMidiaCompartilhado> estado = std::make_shared<midia::EstadoMidiaCompartilhado>();
  int acordadas = 0;
  // The clock and the media service are filled in and the other fields keep their defaults, so a
  // reader that comes to need another service needs it set here too.
  plataforma::Sistema sistema() {
    plataforma::Sistema s;
    s.relogio = relogio;
    s.midia = sim;
    return s;
  }
  midia::LeitorSessoes leitor{sistema(), sim, estado, [this] { ++acordadas; }};

  // Runs one pass and then looks at the record as a reader would; the result is empty when no
  // session is published. The clock does not move between the two calls, so nothing is added to
  // the position in between.
  std::optional<midia::EstadoMidia> passar() {
    leitor.passar();
    return midia::estado_atual(*estado, *relogio);
  }
  // Returns a copy made under the lock, so a test compares it after the lock is free. The key is
  // the application id in lower case and the value is 1 for playing, 0 for not.
  std::map<std::string, uint8_t> tabela() {
    std::lock_guard g(estado->trava);
    return estado->sessoes;
  }
};

TEST_F(Sessoes, SemSessaoNenhumInstantaneo) {
  EXPECT_FALSE(passar());
  EXPECT_TRUE(tabela().empty());
  // The first pass wakes the UI even though it found nothing. A later pass that still finds
  // nothing does not, as the last step of AcordaSoQuandoOQueSeVeMuda checks.
  EXPECT_EQ(acordadas, 1);
}

// The order of choice is the system's current session, then the first one playing, then the first
// one added. The names fit the first two cases; in the last one "Pausado.exe" is playing too and
// wins by coming first.
TEST_F(Sessoes, EscolhaDaSessao) {
  struct Caso {
    bool primeira_toca, segunda_toca;
    int atual;  // -1 none
    const char* esperado;
  };
  const Caso casos[] = {
      {false, true, 0, "pausado.exe"},  // current wins even when paused
      {false, true, -1, "tocando.exe"},
      {false, false, -1, "pausado.exe"},
      {true, true, -1, "pausado.exe"},
  };
  for (const Caso& c : casos) {
    // The same reader goes through all the cases, so just the simulated sessions start afresh, not
    // what the reader remembers.
    sim->limpar();
    auto a = sim->adicionar(player("Pausado.exe", c.primeira_toca));
    auto b = sim->adicionar(player("Tocando.exe", c.segunda_toca));
    if (c.atual == 0) sim->definir_atual(a);
    auto e = passar();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->app, c.esperado);
    // Both sessions are in the table whichever was chosen, under lower-case ids; the bools of the
    // case turn into 1 and 0.
    EXPECT_EQ(tabela(),
              (std::map<std::string, uint8_t>{{"pausado.exe", c.primeira_toca}, {"tocando.exe", c.segunda_toca}}));
  }
}

// Two sessions share the id "a", playing and then paused, and the later one leaves 0. The status
// of "b" cannot be read, so it gets no entry at all instead of a 0 that would pass for paused.
TEST_F(Sessoes, TabelaSemStatusIlegivelEUltimaDoMesmoIdVence) {
  sim->adicionar(player("a", true));
  sim->adicionar(player("a", false));
  auto ilegivel = player("b", true);
  ilegivel.reproducao_falha = true;
  sim->adicionar(ilegivel);
  passar();
  EXPECT_EQ(tabela(), (std::map<std::string, uint8_t>{{"a", 0}}));
}

// Without a readable status and timeline there is nothing to publish, even for the current
// session. Unreadable texts are milder: PropriedadesQueFalhamNaPrimeiraVezDaoTextosVazios still
// gets a session.
TEST_F(Sessoes, FalhasDeLeituraNaoPublicamSessao) {
  for (auto estragar : std::initializer_list<std::function<void(DadosSessaoSimulada&)>>{
           [](auto& d) { d.reproducao_falha = true; }, [](auto& d) { d.status.reset(); },
           [](auto& d) { d.linha_tempo_falha = true; }}) {
    sim->limpar();
    auto d = player("x.exe", true);
    estragar(d);
    sim->definir_atual(sim->adicionar(d));
    EXPECT_FALSE(passar());
  }
}

// Position and duration are published in seconds relative to the start of the timeline, with the
// position held between 0 and the duration: -3 s becomes 0, and 900 s of a 200 s track becomes
// 200.
TEST_F(Sessoes, LinhaDoTempoTaxaEPermissoes) {
  struct Caso {
    const char* nome;
    std::function<void(DadosSessaoSimulada&)> ajustar;
    double posicao, duracao, taxa;
    bool proxima, anterior, buscar;
  };
  const Caso casos[] = {
      {"comum", [](auto&) {}, 10, 200, 1, true, true, true},
      {"taxa 0 vale 1", [](auto& d) { d.taxa = 0.0; }, 10, 200, 1, true, true, true},
      {"taxa 2", [](auto& d) { d.taxa = 2.0; }, 10, 200, 2, true, true, true},
      {"início deslocado",
       [](auto& d) {
         // Counted from the start: 130 - 100 gives position 30, and 160 - 100 gives duration 60.
         d.inicio = 100 * s_100ns;
         d.fim = 160 * s_100ns;
         d.posicao = 130 * s_100ns;
       },
       30, 60, 1, true, true, true},
      {"fim igual ao início",
       [](auto& d) {
         // With the end at the start the duration is 0 and gives no upper bound, so 500 s stays
         // 500 instead of being cut to 0. Seeking is refused although the controls allow it.
         d.fim = 0;
         d.posicao = 500 * s_100ns;
       },
       500, 0, 1, true, true, false},
      {"posição antes do início", [](auto& d) { d.posicao = -3 * s_100ns; }, 0, 200, 1, true, true, true},
      {"posição além do fim", [](auto& d) { d.posicao = 900 * s_100ns; }, 200, 200, 1, true, true, true},
      {"sem controles", [](auto& d) { d.tem_controles = false; }, 10, 200, 1, true, true, false},
      {"controles falham",
       [](auto& d) {
         // A permission that cannot be read counts as granted for next and previous but as refused
         // for seeking. The next case shows that an explicit false is what takes the first two
         // away.
         d.pode_proxima.reset();
         d.pode_anterior.reset();
         d.pode_posicao.reset();
       },
       10, 200, 1, true, true, false},
      {"controles negam",
       [](auto& d) {
         d.pode_proxima = false;
         d.pode_anterior = false;
         d.pode_posicao = false;
       },
       10, 200, 1, false, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sim->limpar();
    // Paused, so the clock adds nothing and the expected positions follow from the timeline alone.
    auto d = player("x.exe", false);
    c.ajustar(d);
    sim->adicionar(d);
    auto e = passar();
    ASSERT_TRUE(e);
    EXPECT_DOUBLE_EQ(e->posicao, c.posicao);
    EXPECT_DOUBLE_EQ(e->duracao, c.duracao);
    EXPECT_DOUBLE_EQ(e->taxa, c.taxa);
    EXPECT_EQ(e->pode_proxima, c.proxima);
    EXPECT_EQ(e->pode_anterior, c.anterior);
    EXPECT_EQ(e->pode_buscar, c.buscar);
  }
}

TEST_F(Sessoes, PosicaoTocandoLevadaDesdeAUltimaAtualizacaoDoPlayer) {
  auto d = player("x.exe", true);
  d.taxa = 0.0;  // a player reporting 0 while playing still advances at 1
  // The stamp is taken before the clock moves, so the pass finds it 3 s old and publishes 10 + 3 =
  // 13.
  d.atualizado_em = relogio->ticks_desde_1601();
  sim->adicionar(d);
  relogio->avancar(3s);
  auto e = passar();
  ASSERT_TRUE(e);
  EXPECT_NEAR(e->posicao, 13.0, 1e-6);
  // No pass runs here: the fourteenth second comes from estado_atual carrying the published
  // position forward.
  relogio->avancar(1s);
  EXPECT_NEAR(midia::estado_atual(*estado, *relogio)->posicao, 14.0, 1e-6);
}

TEST_F(Sessoes, AcordaSoQuandoOQueSeVeMuda) {
  // Each step is one pass 400 ms after the last; the UI thread is woken only
  // when a snapshot would differ from the one it could already carry forward.
  auto d = player("x.exe", true);
  d.atualizado_em = relogio->ticks_desde_1601();
  auto sessao = sim->adicionar(d);
  const struct {
    const char* nome;
    std::function<void()> mudar;
    bool acorda;
  } passos[] = {
      {"primeira passagem", [] {}, true},
      {"tocando, só o relógio andou", [] {}, false},
      {"de novo", [] {}, false},
      {"o player relê a posição no mesmo ponto",
       [&] {
         // Three earlier steps of 1.2 s and the 400 ms of this one make 4.0 s since the first
         // stamp. The position had been carried from 10 to 14 s, so the new report agrees with it
         // and there is nothing to show.
         sessao->alterar([&](auto& x) {
           x.posicao = 14 * s_100ns;  // four seconds in, where it was carried to
           x.atualizado_em = relogio->ticks_desde_1601();
         });
       },
       false},
      {"busca", [&] { sessao->alterar([](auto& x) { x.posicao = 90 * s_100ns; }); }, true},
      {"pausa", [&] { sessao->alterar([](auto& x) { x.status = 5; }); }, true},
      {"pausado, nada muda", [] {}, false},
      {"outro título", [&] { sessao->alterar([](auto& x) { x.titulo = "Outra"; }); }, true},
      {"sessão some", [&] { sim->remover(sessao); }, true},
      {"continua sem sessão", [] {}, false},
  };
  for (const auto& p : passos) {
    relogio->avancar(400ms);
    p.mudar();
    // Counted per step: a change still in place during all three passes must wake the UI once, not
    // three times.
    const int antes = acordadas;
    // Three passes, so the every-third reading of the texts is among them.
    for (int i = 0; i < 3; ++i) leitor.passar();
    EXPECT_EQ(acordadas - antes, p.acorda ? 1 : 0) << p.nome;
    // With the 400 ms above, a step takes 1.2 s of virtual time. The 14 s in the fourth step
    // depends on both figures, so a change to either, or a step put before it, means working that
    // number out again.
    relogio->avancar(800ms);
  }
}

TEST_F(Sessoes, TextosAparadosELidosACadaTerceiraPassagem) {
  // Tabs, spaces and the no-break space U+00A0 are all trimmed from the ends of a text.
  auto d = player("x.exe", true, "  Título \u00a0");
  d.artista = "\tAlguém ";
  auto s = sim->adicionar(d);
  EXPECT_EQ(passar()->titulo, "Título");  // pass 1: new application
  EXPECT_EQ(midia::estado_atual(*estado, *relogio)->artista, "Alguém");
  s->alterar([](auto& d) { d.titulo = "Outra"; });
  EXPECT_EQ(passar()->titulo, "Título");  // pass 2: from the cache
  EXPECT_EQ(passar()->titulo, "Outra");   // pass 3
  s->alterar([](auto& d) { d.propriedades_falham = true; });
  EXPECT_EQ(passar()->titulo, "Outra");  // failure keeps the cached texts
}

// Here the reader has no earlier texts to fall back on, so the session is published with an empty
// title and cover id 0, which means no cover.
TEST_F(Sessoes, PropriedadesQueFalhamNaPrimeiraVezDaoTextosVazios) {
  auto d = player("x.exe", true);
  d.propriedades_falham = true;
  sim->adicionar(d);
  auto e = passar();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->titulo, "");
  EXPECT_EQ(e->capa_id, 0u);
}

TEST_F(Sessoes, CapaNaTrocaDeFaixaEIntervalosDeReleitura) {
  auto d = player("x.exe", true, "Um");
  d.capa = bytes({1, 2, 3});
  auto s = sim->adicionar(d);
  auto e = passar();
  const uint64_t id_um = e->capa_id;
  EXPECT_NE(id_um, 0u);
  // The low bit of an id is set, so the id of a real picture cannot be the 0 that stands for no
  // cover.
  EXPECT_EQ(id_um & 1, 1u);
  ASSERT_TRUE(e->capa);
  EXPECT_EQ(*e->capa, (std::vector<uint8_t>{1, 2, 3}));

  // A new track without a thumbnail yet: the cover clears at once.
  s->alterar([](auto& d) {
    d.titulo = "Dois";
    d.capa = nullptr;
  });
  passar();
  e = passar();  // pass 3 reads the new title
  EXPECT_EQ(e->titulo, "Dois");
  EXPECT_EQ(e->capa_id, 0u);
  EXPECT_FALSE(e->capa);

  // Within 8 s of the change the cover is retried every second.
  s->alterar([](auto& d) { d.capa = bytes({9, 9}); });
  relogio->avancar(500ms);
  for (int i = 0; i < 3; ++i) e = passar();  // read texts at pass 6, before 1 s
  EXPECT_EQ(e->capa_id, 0u);
  relogio->avancar(600ms);
  for (int i = 0; i < 3; ++i) e = passar();  // pass 9, 1.1 s after the change
  EXPECT_EQ(e->capa_id, midia::id_capa(std::vector<uint8_t>{9, 9}));

  // Later than 8 s after the change: every 15 s.
  s->alterar([](auto& d) { d.capa = bytes({7}); });
  // The cover was last read 1.1 s after the change, inside the 8 s, so its retry a second later is
  // overdue by now, at 11.1 s, though 15 s have not passed. The long interval counts from the read
  // made here.
  relogio->avancar(10s);
  for (int i = 0; i < 3; ++i) e = passar();
  EXPECT_EQ(e->capa_id, midia::id_capa(std::vector<uint8_t>{7}));
  s->alterar([](auto& d) { d.capa = bytes({8}); });
  // 14 s after that read the old picture has to stay, even though the three passes include one
  // that reads the texts.
  relogio->avancar(14s);
  for (int i = 0; i < 3; ++i) e = passar();
  EXPECT_EQ(e->capa_id, midia::id_capa(std::vector<uint8_t>{7}));
  // This makes exactly 15 s, and that is enough: the limit itself already counts as due.
  relogio->avancar(1s);
  for (int i = 0; i < 3; ++i) e = passar();
  EXPECT_EQ(e->capa_id, midia::id_capa(std::vector<uint8_t>{8}));

  // The first picture again after a change of track keeps its first id.
  s->alterar([](auto& d) {
    d.titulo = "Um";
    d.capa = bytes({1, 2, 3});
  });
  // The clock has not moved since the last cover was read; the new title is what makes the reader
  // fetch the picture without waiting out the 15 s.
  for (int i = 0; i < 3; ++i) e = passar();
  EXPECT_EQ(e->capa_id, id_um);
}

// The size the player reports decides, not the two bytes really there: 7'999'999 is still read,
// while 8'000'000 and 0 are not.
TEST_F(Sessoes, CapaGrandeDemaisOuQueFalhaNaoELida) {
  struct Caso {
    std::optional<uint64_t> tamanho;
    bool falha;
    bool lida;
  };
  for (const Caso& c :
       {Caso{7'999'999, false, true}, {8'000'000, false, false}, {0, false, false}, {std::nullopt, true, false}}) {
    sim->limpar();
    // Each case gets an application name of its own ("x7999999", "x8000000", "x0", "x1f"), so its
    // single pass meets a new application and reads texts and cover at once. With one name for
    // all, the later cases could be answered from the cache.
    auto d = player("x" + std::to_string(c.tamanho.value_or(1)) + (c.falha ? "f" : ""), true);
    d.capa = bytes({5, 6});
    d.tamanho_capa = c.tamanho;
    d.capa_falha = c.falha;
    sim->adicionar(d);
    auto e = passar();
    EXPECT_EQ(e->capa_id != 0, c.lida) << c.tamanho.value_or(0);
  }
}

// An empty application means the current session, here b, and other ids are given in lower case.
// "tocar" reaches the player as a toggle, while "tocar_so" and "pausar_so" become plain play and
// pause. No pass runs before the commands, so they do not depend on a published state.
TEST_F(Sessoes, ComandosVaoParaASessaoCerta) {
  auto a = sim->adicionar(player("Spotify.exe", true));
  auto b = sim->adicionar(player("vlc", false));
  sim->definir_atual(b);
  leitor.executar(midia::ComandoPorNome{"spotify.exe", "proxima"});
  leitor.executar(midia::ComandoPorNome{"", "tocar"});
  leitor.executar(midia::ComandoPorNome{"", "tocar_so"});
  leitor.executar(midia::ComandoPorNome{"", "pausar_so"});
  leitor.executar(midia::ComandoPorNome{"spotify.exe", "anterior"});
  leitor.executar(midia::ComandoPorNome{"spotify.exe", "pular"});  // unknown name
  leitor.executar(midia::ComandoPorNome{"fechado.exe", "tocar"});  // session gone
  leitor.executar(midia::ComandoBusca{"spotify.exe", 42});
  leitor.executar(midia::ComandoBusca{"fechado.exe", 43});
  // The unknown name and the two commands for a closed application leave no trace in either list.
  EXPECT_EQ(a->comandos(), (std::vector<std::string>{"proxima", "anterior", "posicao:42"}));
  EXPECT_EQ(b->comandos(), (std::vector<std::string>{"alternar", "tocar", "pausar"}));
}

// The manager is asked for positions only while someone shows or sends
// them: the window's home page, or a reader of estado_com_posicao within the
// last five seconds; told before the pass reads the timeline, and only on a
// change.
TEST_F(Sessoes, PosicoesSoDesejadasEnquantoAlguemAsMostra) {
  sim->definir_atual(sim->adicionar(player("Spotify.exe", true)));
  // janela and esperar build a step from an argument, while ler and ler_posicao are steps
  // themselves; the table below runs them later, one per row.
  auto janela = [this](bool v) { return [this, v] { midia::mostrar_posicao_na_janela(*estado, v); }; };
  auto ler_posicao = [this] { (void)midia::estado_com_posicao(*estado, *relogio); };
  auto ler = [this] { (void)midia::estado_atual(*estado, *relogio); };
  auto esperar = [this](std::chrono::nanoseconds d) { return [this, d] { relogio->avancar(d); }; };
  // The rows build on one another, so their order matters. After the reader in the third row the
  // clock moves to 1 ms short of the retention, where positions are still wanted, and then exactly
  // to it, where they no longer are.
  const struct {
    const char* passo;
    std::function<void()> antes;
    bool desejadas;
  } casos[] = {
      {"ninguém", [] {}, false},
      {"um leitor sem posição", ler, false},
      {"o Modo View, o widget, um celular", ler_posicao, true},
      {"quase cinco segundos depois", esperar(midia::retencao_posicao - 1ms), true},
      {"cinco segundos depois", esperar(1ms), false},
      {"a página Início na janela", janela(true), true},
      {"muito depois, ainda nela", esperar(1min), true},
      {"a janela escondida", janela(false), false},
  };
  for (const auto& c : casos) {
    c.antes();
    leitor.passar();
    EXPECT_EQ(sim->posicoes_desejadas(), c.desejadas) << c.passo;
  }
}

// The window's page starting to show the position brings a thread that waits
// for a reader back, as a reader does.
TEST(ThreadMidia, JanelaQueMostraAPosicaoAcordaAThread) {
  auto relogio = std::make_shared<plataforma::simulada::RelogioVirtual>();
  auto sim = std::make_shared<MidiaSimulada>(relogio);
  sim->definir_atual(sim->adicionar(player("Spotify.exe", true)));
  plataforma::Sistema sis;
  sis.relogio = relogio;
  sis.midia = sim;
  auto iniciada = midia::iniciar(sis, [] {});
  ASSERT_TRUE(iniciada.thread.joinable());
  auto& m = *iniciada.acesso.midia;
  // The thread's pauses end by the virtual clock, so the poll itself has to push the time on, 10
  // ms a try, until the thread reports that it waits for a reader.
  ASSERT_TRUE(apoio::ate([&] {
    std::lock_guard g(m.trava);
    if (m.esperando_leitor) return true;
    relogio->avancar(10ms);
    return false;
  }));
  EXPECT_EQ(sim->posicoes_desejadas(), false);
  midia::mostrar_posicao_na_janela(m, true);
  // The clock stands still here, so the waiting thread can have been brought back by the window's
  // call alone, not by a time limit.
  EXPECT_TRUE(apoio::ate([&] { return sim->posicoes_desejadas() == true; }));
  // Dropping the access gives up the command sender, which lets the thread end; joining first
  // would wait for it without end.
  iniciada.acesso = {};
  iniciada.thread.join();
}

TEST(IdCapa, SipHashDeReferenciaEIdsEstaveis) {
  // The reference vectors of SipHash-2-4 (key 00..0f) check the rounds.
  const std::vector<uint8_t> mensagem{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  // Two rounds per block and four at the end; the key bytes 00..0f are given as two little-endian
  // 64-bit halves.
  comum::SipHash h(2, 4, 0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull);
  // This is the hash of the empty message. Asking for it must leave the state alone, because the
  // same object goes on to take the 15 bytes.
  EXPECT_EQ(h.terminar(), 0x726fdb47dd0e0e31ull);
  // The cut after 6 bytes falls inside an 8-byte block: the next call has to complete that block
  // with 2 bytes and keep the last 7 for the end.
  h.escrever(std::span(mensagem).first(6));
  h.escrever(std::span(mensagem).subspan(6));
  EXPECT_EQ(h.terminar(), 0xa129ca6149be45e5ull);

  const std::vector<uint8_t> a{1, 2, 3}, b{1, 2, 4};
  EXPECT_EQ(midia::id_capa(a), midia::id_capa(a));
  EXPECT_NE(midia::id_capa(a), midia::id_capa(b));
  EXPECT_EQ(midia::id_capa(a) & 1, 1u);
}

// The media thread started on a virtual clock with one playing player.
struct ThreadComPlayer {
  std::shared_ptr<plataforma::simulada::RelogioVirtual> relogio =
      std::make_shared<plataforma::simulada::RelogioVirtual>();
  std::shared_ptr<MidiaSimulada> sim = std::make_shared<MidiaSimulada>(relogio);
  // Taken from sim, so it has to stay declared below it. The tests also unpack this struct by
  // position, which makes the order of the members part of its use.
  std::shared_ptr<SessaoSimulada> s = sim->adicionar(player("Spotify.exe", true));
  std::atomic<int> acordadas = 0;
  midia::MidiaIniciada iniciada;
  ThreadComPlayer() {
    sim->definir_atual(s);
    plataforma::Sistema sis;
    sis.relogio = relogio;
    sis.midia = sim;
    // The callback holds this object's address and runs on the media thread, hence the atomic
    // counter; a test must join the thread before the object goes out of scope.
    iniciada = midia::iniciar(sis, [this] { ++acordadas; });
  }
};

TEST(ThreadMidia, PublicaExecutaEmOrdemETerminaSemEmissores) {
  ThreadComPlayer t;
  auto& [relogio, sim, s, acordadas, iniciada] = t;
  ASSERT_TRUE(iniciada.thread.joinable());
  auto& acesso = iniciada.acesso;
  ASSERT_TRUE(apoio::ate([&] { return acordadas > 0; }));
  EXPECT_TRUE(midia::tem_sessao(*acesso.midia));
  EXPECT_EQ(midia::estado_atual(*acesso.midia, *relogio)->app, "spotify.exe");

  // Commands are performed while the thread waits, without a new pass.
  acesso.comandos_midia.enviar(midia::ComandoPorNome{"", "tocar"});
  acesso.comandos_midia.enviar(midia::ComandoPorNome{"spotify.exe", "proxima"});
  acesso.comandos_midia.enviar(midia::ComandoBusca{"spotify.exe", 7});
  ASSERT_TRUE(apoio::ate([&] { return s->comandos().size() >= 3; }));
  EXPECT_EQ(s->comandos(), (std::vector<std::string>{"alternar", "proxima", "posicao:7"}));
  // Still the one wake-up of the first pass: the clock has not moved, and performing commands does
  // not publish anything by itself.
  EXPECT_EQ(acordadas, 1);

  // 400 ms later the next pass sees the pause.
  relogio->avancar(400ms);
  ASSERT_TRUE(apoio::ate([&] { return acordadas >= 2; }));
  // The player was playing, so the toggle sent for "tocar" paused it.
  EXPECT_FALSE(midia::estado_atual(*acesso.midia, *relogio)->tocando);

  // Holding on to the shared record does not keep the thread running; what it waits for is the end
  // of the command senders.
  auto estado = acesso.midia;
  acesso = {};
  iniciada.thread.join();
}

// Nobody reading: after one unread pause the thread stops asking the player
// until a reader, a command or five seconds come; commands are still
// performed at once.
TEST(ThreadMidia, SemLeitorEsperaLeitorComandoOuCincoSegundos) {
  ThreadComPlayer t;
  auto& [relogio, sim, s, acordadas, iniciada] = t;
  ASSERT_TRUE(iniciada.thread.joinable());
  auto& m = *iniciada.acesso.midia;
  auto campo = [&m](bool midia::EstadoMidiaCompartilhado::*f) {
    std::lock_guard g(m.trava);
    return m.*f;
  };
  // Asking this is itself a read: it tells the thread that someone is looking and can bring it
  // back, so one more call in the wrong place changes the course of the test.
  auto tocando = [&] { return midia::estado_atual(m, *relogio)->tocando; };
  using Estado = midia::EstadoMidiaCompartilhado;
  // The virtual clock moves in small steps until the thread got there.
  auto avancar_ate = [&](const std::function<bool()>& pronto) {
    return apoio::ate([&] {
      if (pronto()) return true;
      relogio->avancar(10ms);
      return false;
    });
  };
  ASSERT_TRUE(apoio::ate([&] { return acordadas == 1; }));

  ASSERT_TRUE(avancar_ate([&] { return campo(&Estado::esperando_leitor); }));
  s->alterar([](auto& d) { d.status = 5; });
  relogio->avancar(4s);
  // That nothing happens cannot be polled for, so the thread gets 50 ms of real time in which a
  // wrong pass would show. The 4 s of virtual time stay below the five that would bring one.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(acordadas, 1);
  // The first reader sees the old record and brings the thread back at once.
  EXPECT_TRUE(tocando());
  ASSERT_TRUE(apoio::ate([&] { return acordadas == 2; }));
  EXPECT_FALSE(tocando());

  // Read in that pause: one more pass, then an unread pause.
  ASSERT_TRUE(avancar_ate([&] { return campo(&Estado::esperando_leitor); }));
  iniciada.acesso.comandos_midia.enviar(midia::ComandoPorNome{"", "tocar"});
  ASSERT_TRUE(apoio::ate([&] { return s->comandos().size() == 1; }));
  ASSERT_TRUE(avancar_ate([&] { return acordadas == 3; }));  // the play read back

  ASSERT_TRUE(avancar_ate([&] { return campo(&Estado::esperando_leitor); }));
  s->alterar([](auto& d) { d.status = 5; });
  // The wait is run out in full without a read; looking at acordadas does not count as one, so
  // time alone brings this pass.
  relogio->avancar(midia::espera_sem_leitor);
  ASSERT_TRUE(apoio::ate([&] { return acordadas == 4; }));
  EXPECT_FALSE(tocando());

  iniciada.acesso = {};
  iniciada.thread.join();
}

// A pass that the five seconds brought, with nobody reading, is followed at
// once by the wait for a reader, not by the usual pause (one wake-up less per
// wait); a reader who then comes still gets a pass only 400 ms after the
// previous one.
TEST(ThreadMidia, PassePorTempoVoltaAEsperarLeitorSemPausa) {
  auto relogio = std::make_shared<plataforma::simulada::RelogioVirtual>();
  auto sim = std::make_shared<MidiaSimulada>(relogio);
  auto s = sim->adicionar(player("Spotify.exe", true));
  sim->definir_atual(s);
  plataforma::Sistema sis;
  sis.relogio = relogio;
  sis.midia = sim;
  // The thread's callback refers to this local counter, so the join at the end must come before
  // the function returns.
  std::atomic<int> acordadas = 0;
  auto iniciada = midia::iniciar(sis, [&] { ++acordadas; });
  ASSERT_TRUE(iniciada.thread.joinable());
  auto& m = *iniciada.acesso.midia;
  auto esperando = [&m] {
    std::lock_guard g(m.trava);
    return m.esperando_leitor;
  };
  ASSERT_TRUE(apoio::ate([&] { return acordadas == 1; }));
  ASSERT_TRUE(apoio::ate([&] {
    if (esperando()) return true;
    relogio->avancar(10ms);
    return false;
  }));

  s->alterar([](auto& d) { d.status = 5; });
  relogio->avancar(midia::espera_sem_leitor);
  ASSERT_TRUE(apoio::ate([&] { return acordadas == 2; }));
  EXPECT_TRUE(apoio::ate(esperando));  // the virtual clock stands still

  s->alterar([](auto& d) { d.status = 4; });
  EXPECT_FALSE(midia::estado_atual(m, *relogio)->tocando);  // a reader, at the moment of that pass
  // The reader has come, but the clock still stands at the time of the last pass, so the next one
  // is not due; the real pause gives a premature pass the chance to show.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(acordadas, 2);
  relogio->avancar(midia::intervalo_passes);
  ASSERT_TRUE(apoio::ate([&] { return acordadas == 3; }));
  EXPECT_TRUE(midia::estado_atual(m, *relogio)->tocando);

  iniciada.acesso = {};
  iniciada.thread.join();
}

TEST(ThreadMidia, SemGerenciadorTerminaLogo) {
  auto relogio = std::make_shared<plataforma::simulada::RelogioVirtual>();
  auto sim = std::make_shared<MidiaSimulada>(relogio);
  sim->definir_disponivel(false);
  plataforma::Sistema sis;
  sis.relogio = relogio;
  sis.midia = sim;
  auto iniciada = midia::iniciar(sis, [] {});
  // Without a media manager the thread ends by itself, so it can be joined while the access is
  // still held. Joining first also makes sure the sends below find the receiver gone and report
  // false.
  iniciada.thread.join();
  EXPECT_FALSE(midia::tem_sessao(*iniciada.acesso.midia));
  EXPECT_FALSE(midia::tocar_ou_pausar_so(iniciada.acesso, "tocar"));
  EXPECT_FALSE(iniciada.acesso.comandos_midia.enviar(midia::ComandoPorNome{"", "tocar"}));
}

}  // namespace
