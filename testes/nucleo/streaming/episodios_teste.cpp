/*
 * Exercises the episode switch for streaming players on simulated windows, simulated automation
 * and a virtual clock. The first tests take the parts alone: the name patterns, the window filter
 * and the ordered list. The others send a request through TrocaEpisodio, whose worker thread moves
 * the pointer over a candidate window, searches its buttons and links and presses a match; failing
 * that, the fallback callback runs. Results read after terminar need no lock, because the worker
 * has finished by then.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "nucleo/comum/aparar.h"
#include "nucleo/streaming/episodios.h"
#include "plataforma/simulada/automacao_simulada.h"
#include "plataforma/simulada/janelas_simuladas.h"
#include "plataforma/simulada/relogio_virtual.h"
#include "testes/apoio/esperar.h"

namespace {

using namespace std::chrono_literals;
using plataforma::Janela;
using plataforma::TipoControle;
using plataforma::simulada::DadosElemento;
using plataforma::simulada::DadosJanela;
using plataforma::simulada::ElementoPressionado;

TEST(PadroesEpisodio, NomesDeBotoes) {
  struct Caso {
    const char* nome;
    bool proximo, anterior;
  };
  const Caso casos[] = {
      {"Próximo episódio", true, false},
      {"PRÓXIMO EPISÓDIO", true, false},
      {"  NEXT EPISODE  ", true, false},  // trimmed, then the anchored alternative
      {"Next Episode", true, false},
      {"Prox. ep 5", true, false},
      {"Proxa ep", false, false},  // the dot is literal
      {"Assistir o PRÓXIMO", true, false},
      {"Episódio seguinte", true, false},
      {"EPISODIO SIGUIENTE", true, false},
      {"Pular para o próximo", true, false},
      {"Episódio anterior", false, true},
      {"EPISÓDIO ANTERIOR", false, true},
      {"Previous episode", false, true},
      {"Pular abertura", false, false},
      {"Próximos lançamentos", false, false},
      {"Next", false, false},
  };
  for (const Caso& c : casos) {
    const std::string nome = comum::aparar(c.nome);
    EXPECT_EQ(re2::RE2::PartialMatch(nome, streaming::regex_proximo()), c.proximo) << c.nome;
    EXPECT_EQ(re2::RE2::PartialMatch(nome, streaming::regex_anterior()), c.anterior) << c.nome;
  }
  EXPECT_TRUE(streaming::regex_proximo().ok());
  EXPECT_TRUE(streaming::regex_anterior().ok());
  // Addresses are compared, so the lookup must hand out the shared regex objects and not copies.
  // An unknown command gives a null pointer, which a caller has to test before matching.
  EXPECT_EQ(streaming::regex_do_comando("proxima"), &streaming::regex_proximo());
  EXPECT_EQ(streaming::regex_do_comando("anterior"), &streaming::regex_anterior());
  EXPECT_EQ(streaming::regex_do_comando("tocar"), nullptr);
}

// The simulated services are held by shared_ptr both here and in the Sistema given to troca, so a
// test can still inspect them after terminar has destroyed troca.
struct Streaming : testing::Test {
  std::shared_ptr<plataforma::simulada::RelogioVirtual> relogio =
      std::make_shared<plataforma::simulada::RelogioVirtual>();
  std::shared_ptr<plataforma::simulada::JanelasSimuladas> janelas =
      std::make_shared<plataforma::simulada::JanelasSimuladas>();
  std::shared_ptr<plataforma::simulada::AutomacaoSimulada> automacao =
      std::make_shared<plataforma::simulada::AutomacaoSimulada>();
  std::optional<streaming::TrocaEpisodio> troca;
  // Atomic because the fallback may run on the calling thread or on the worker while the test
  // reads the count.
  std::atomic<int> alternativas = 0;

  Streaming() {
    plataforma::Sistema s;
    s.relogio = relogio;
    s.janelas = janelas;
    s.automacao = automacao;
    troca.emplace(s);
  }
  Janela janela(const std::string& titulo, const std::string& exe, bool minimizada = false, bool visivel = true) {
    DadosJanela d;
    d.titulo = titulo;
    d.exe = "C:\\Programas\\" + exe;
    d.minimizada = minimizada;
    d.visivel = visivel;
    d.area = {0, 0, 640, 360};
    return janelas->adicionar(d);
  }
  void botoes(Janela j, std::vector<std::string> nomes, TipoControle tipo = TipoControle::botao) {
    std::vector<DadosElemento> e;
    for (auto& n : nomes) e.push_back({tipo, n, true});
    automacao->definir_elementos(j, e);
  }
  void pedir(const std::string& comando = "proxima") {
    troca->pedir_troca_episodio(comando, [this] { ++alternativas; });
  }
  // Waits for the worker to finish everything it was given.
  void terminar() { troca.reset(); }
};

// A candidate must be visible, carry a streaming title and belong to a browser. "Crunchyroll" in
// notepad.exe fails on the executable, "YouTube - Brave" on the title, and the hidden "Netflix" on
// visibility alone.
TEST_F(Streaming, CandidatasPorTituloENavegador) {
  struct Caso {
    const char *titulo, *exe;
    bool visivel, aceita;
  };
  const Caso casos[] = {
      {"Netflix - Google Chrome", "chrome.exe", true, true}, {"Assistir Crunchyroll - Opera", "opera.exe", true, true},
      {"Crunchyroll", "notepad.exe", true, false},           {"Netflix", "chrome.exe", false, false},
      {"YouTube - Brave", "brave.exe", true, false},         {"Série \u2022 MAX", "msedge.exe", true, true},
      {"DISNEY+ | Firefox", "FIREFOX.EXE", true, true},      {"Globoplay", "Browser.exe", true, true},
  };
  for (const Caso& c : casos) {
    const Janela j = janela(c.titulo, c.exe, false, c.visivel);
    EXPECT_EQ(streaming::visitar_janela(*janelas, j), c.aceita) << c.titulo << " " << c.exe;
  }
  // A matching title is not enough when the window has no executable name.
  DadosJanela sem_exe;
  sem_exe.titulo = "Netflix";
  EXPECT_FALSE(streaming::visitar_janela(*janelas, janelas->adicionar(sem_exe)));
}

TEST_F(Streaming, ListaComMinimizadasPorUltimo) {
  const Janela a = janela("Netflix A", "chrome.exe", true);
  const Janela b = janela("Netflix B", "chrome.exe");
  janela("Outra coisa", "chrome.exe");
  const Janela c = janela("Netflix C", "chrome.exe", true);
  const Janela d = janela("Netflix D", "chrome.exe");
  // Each group keeps the order in which its windows were added: b before d, then a before c.
  // "Outra coisa" is dropped by its title.
  EXPECT_EQ(streaming::listar_janelas(*janelas), (std::vector<Janela>{b, d, a, c}));
}

TEST_F(Streaming, SemCandidataAlternativaNaHoraSemWorker) {
  janela("YouTube", "chrome.exe");
  pedir();
  EXPECT_EQ(alternativas, 1);  // ran on the calling thread, before returning
  pedir("tocar");              // not an episode command
  EXPECT_EQ(alternativas, 2);
  terminar();
  // Checked after terminar, so a late pointer move from a worker could not slip past this test.
  EXPECT_TRUE(janelas->mensagens().empty());
}

TEST_F(Streaming, BotaoDoPlayerEPressionadoSemAlternativa) {
  const Janela j = janela("Série | Netflix - Google Chrome", "chrome.exe");
  DadosJanela render;
  render.classe = "Chrome_RenderWidgetHostHWND";
  // The odd size shows that the middle is truncated: 641 / 2 gives 320 and 361 / 2 gives 180.
  render.area = {0, 0, 641, 361};
  const Janela filha = janelas->adicionar_filha(j, render);
  botoes(j, {"Pular abertura", "Próximo episódio"});
  pedir();
  terminar();
  EXPECT_EQ(alternativas, 0);
  // The press is recorded against the top-level window j, while the pointer moves below go to its
  // render child.
  EXPECT_EQ(automacao->pressionados(), (std::vector<ElementoPressionado>{{j, "Próximo episódio"}}));
  // Three pointer moves at the middle of the render child, 30 ms apart.
  std::vector<plataforma::simulada::MensagemJanela> esperadas;
  // The packed position holds y in the high 16 bits and x in the low 16: (320, 180) becomes 180 *
  // 65536 + 320 = 11796800. Each move then adds 7 to x and 5 to y.
  for (auto [x, y] : {std::pair{320, 180}, {327, 185}, {334, 190}})
    esperadas.push_back({filha, plataforma::mensagem::mouse_mover, 0, int64_t(y) << 16 | x, true});
  EXPECT_EQ(janelas->mensagens(), esperadas);
}

TEST_F(Streaming, LinksDepoisDosBotoesENomesIlegiveisPulados) {
  const Janela j = janela("Prime Video", "msedge.exe");
  // Neither button can match "proxima": one has no readable name and the other names the opposite
  // direction. That leaves the link, although it is listed first.
  automacao->definir_elementos(j, {{TipoControle::hiperlink, "Next episode", true},
                                   {TipoControle::botao, std::nullopt, true},
                                   {TipoControle::botao, "Episódio anterior", false}});
  pedir("proxima");
  terminar();
  // The link is found after the buttons; an element without invoke still counts.
  EXPECT_EQ(automacao->pressionados(), (std::vector<ElementoPressionado>{{j, "Next episode"}}));
  EXPECT_EQ(alternativas, 0);
}

// Each pass costs 90 ms of pointer moves and waits 400 ms after: 13 passes
// fit in the 5.5 s of a new window, 4 in the 1.2 s once it has been tried.
TEST_F(Streaming, PrazoLongoParaJanelaNovaECurtoDepois) {
  const Janela j = janela("Netflix", "chrome.exe");
  DadosJanela render;
  render.classe = "Chrome_RenderWidgetHostHWND";
  janelas->adicionar_filha(j, render);
  botoes(j, {"Pular abertura"});
  // The callbacks capture this local by reference and run on the worker, so terminar has to come
  // before the end of the test.
  std::atomic<int> feitos = 0;
  troca->pedir_troca_episodio("proxima", [&] { ++feitos; });
  // Polls instead of calling terminar, which would destroy troca before the second request could
  // be made on it.
  ASSERT_TRUE(apoio::ate([&] { return feitos >= 1; }));
  EXPECT_EQ(automacao->buscas(j), 26u);  // 13 passes, buttons and links
  // Pass 12 ends at 11 * 490 + 90 = 5480 ms, still inside 5.5 s, so the worker waits until 5880 ms
  // and makes pass 13. That one ends at 5970 ms, past the deadline, and the final 400 ms wait is
  // skipped.
  EXPECT_EQ(relogio->nanos(), 5'970'000'000);
  troca->pedir_troca_episodio("proxima", [&] { ++feitos; });
  ASSERT_TRUE(apoio::ate([&] { return feitos >= 2; }));
  // The third pass ends at 2 * 490 + 90 = 1070 ms, inside 1.2 s, so a fourth follows; two searches
  // per pass make 8.
  EXPECT_EQ(automacao->buscas(j) - 26, 8u);  // 4 passes
  terminar();
}

TEST_F(Streaming, SegundoPedidoDuranteOPrimeiroEDescartado) {
  relogio->definir_dormir_avanca(false);  // the worker stops at its first wait
  const Janela j = janela("Netflix", "chrome.exe");
  botoes(j, {"Próximo episódio"});
  // The second callback holds a copy of marca, so a use count back at 1 shows that the callback
  // was already destroyed when the request returned.
  auto marca = std::make_shared<int>(0);
  troca->pedir_troca_episodio("proxima", [this] { ++alternativas; });
  // Adding 100 tells a run of this callback apart from a run of the first.
  troca->pedir_troca_episodio("proxima", [this, marca] { alternativas += 100; });
  EXPECT_EQ(marca.use_count(), 1);  // released without running
  relogio->definir_dormir_avanca(true);
  // Moving the clock by hand releases the wait already under way; later waits advance it
  // themselves.
  relogio->avancar(1s);
  terminar();
  EXPECT_EQ(automacao->pressionados().size(), 1u);
  EXPECT_EQ(alternativas, 0);
}

TEST_F(Streaming, SoAsTresPrimeirasEMinimizadaSemPonteiro) {
  const Janela minimizada = janela("Netflix 1", "chrome.exe", true);
  const Janela b = janela("Netflix 2", "chrome.exe");
  const Janela c = janela("Netflix 3", "chrome.exe");
  const Janela d = janela("Netflix 4", "chrome.exe");
  // Order after sorting: b, c, d, minimizada; the button is in d.
  botoes(d, {"Próximo episódio"});
  botoes(minimizada, {"Próximo episódio"});
  pedir();
  terminar();
  EXPECT_EQ(automacao->pressionados(), (std::vector<ElementoPressionado>{{d, "Próximo episódio"}}));
  // The minimised window sorts fourth, beyond the limit of three, so it is not searched even
  // though it has a matching button.
  EXPECT_EQ(automacao->buscas(minimizada), 0u);
  EXPECT_GT(automacao->buscas(c), 0u);

  // With the button only in the minimised window, it is searched, unmoved.
  automacao->definir_elementos(d, {});
  // Without b the order is c, d, minimizada, which brings the minimised window into the first
  // three.
  janelas->remover(b);
  // Clears the moves of the first run, so the loop at the end judges only the second.
  janelas->esquecer_mensagens();
  plataforma::Sistema s;
  s.relogio = relogio;
  s.janelas = janelas;
  s.automacao = automacao;
  // terminar left troca empty, so a new one is built over the same simulated services.
  troca.emplace(s);
  pedir();
  terminar();
  EXPECT_EQ(automacao->pressionados().back(), (ElementoPressionado{minimizada, "Próximo episódio"}));
  for (const auto& m : janelas->mensagens()) EXPECT_NE(m.janela, minimizada);
  EXPECT_EQ(alternativas, 0);
}

TEST_F(Streaming, SemAutomacaoAlternativaNoWorker) {
  automacao->definir_falha_criar(true);
  const Janela j = janela("Netflix", "chrome.exe");
  botoes(j, {"Próximo episódio"});
  // Written on the worker and read here without a lock, which holds only because terminar comes in
  // between. A default id would also differ from this thread's, so it is the count of 1 that
  // proves the callback ran.
  std::thread::id onde;
  troca->pedir_troca_episodio("proxima", [&] {
    onde = std::this_thread::get_id();
    ++alternativas;
  });
  terminar();
  EXPECT_EQ(alternativas, 1);
  EXPECT_NE(onde, std::this_thread::get_id());
  EXPECT_TRUE(automacao->pressionados().empty());
}

}  // namespace
