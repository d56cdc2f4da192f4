/*
 * Drives the View mode's pointer handling and settings reload through a simulated session. Each
 * test renders a frame so that the lists of clickable areas exist, sends pointer events at
 * coordinates taken from those lists, then checks the stored documents, the callbacks counted by
 * the session and the state itself. Settings exist twice, as stored documents and as copies in the
 * state, so a test that edits a document must reload before the state sees it.
 */
#include <gtest/gtest.h>

#include "apoio_view.h"
#include "nucleo/modo_view/entrada.h"
#include "nucleo/modo_view/layout.h"
#include "nucleo/modo_view/painel.h"
#include "nucleo/modo_view/renderizar.h"

namespace {

using modo_view::AlvoPainel;

struct Entrada : ::testing::Test {
  apoio_view::Sessao s;
  void SetUp() override { s.abrir(); }
  modo_view::EstadoModoView& e() { return s.e(); }
  // A press and release on the middle of the first entry of `codigo` (and
  // `passo`, when given) in the current list.
  void clicar(uint8_t codigo, int64_t passo = 0, std::string opcao = {}) {
    // The panel's list replaces the main one while the panel is open, so a main button cannot be
    // found until the panel closes. Both lists are filled by rendering, hence a frame must come
    // first.
    const auto& lista = e().painel_aberto ? e().alvos_painel : e().alvos;
    for (const auto& a : lista)
      if (a.codigo == codigo && (passo == 0 || a.passo == passo) && (opcao.empty() || a.opcao == opcao)) {
        // Leaves the loop right after the click, because the click may close the panel and empty
        // the very list being walked.
        apertar((a.x0 + a.x1) / 2, (a.y0 + a.y1) / 2);
        return;
      }
    FAIL() << "sem alvo " << int(codigo);
  }
  void apertar(double x, double y) {
    // Event kind 1 is the press and 2 the release; other tests also send 0 for a move.
    modo_view::evento_ponteiro(*s.celula, 1, static_cast<float>(x), static_cast<float>(y));
    modo_view::evento_ponteiro(*s.celula, 2, static_cast<float>(x), static_cast<float>(y));
  }
  void quadro() { (void)modo_view::renderizar(e()); }
  json::Valor& guardado(const char* doc) { return s.documentos.guardados[doc]; }
  // Needs two frames: the first creates the button with code 9, the second builds the panel's
  // entries for the tab written directly into the state.
  void abrir_painel(uint8_t aba) {
    quadro();
    clicar(9);
    e().aba = aba;
    quadro();
  }
};

TEST_F(Entrada, PassosDoPainelLimitadosETruncados) {
  // Each row is one click on a stepper near its limit. For example 95 + 10 = 105 is stored as 100,
  // 5 - 10 as 0, and 55.7 stepped by 10 becomes the whole number 65.
  const struct {
    uint8_t aba, codigo;
    const char* doc;
    const char* chave;
    json::Valor antes;
    int64_t passo;
    int64_t depois;
  } casos[] = {
      {0, 16, "modo-view.json", "giro", 95, 10, 100},
      {0, 16, "modo-view.json", "giro", 5, -10, 0},
      {0, 17, "modo-view.json", "sens", 55.7, 10, 65},
      {0, 17, "modo-view.json", "sens", "12", 10, 10},  // not a number counts as 0
      {2, 19, "letra.json", "tam", 155, 10, 160},
      {2, 19, "letra.json", "tam", 65, -10, 60},
      {1, 24, "widget.json", "tam", 395, 10, 400},
      {1, 24, "widget.json", "tam", 55, -10, 50},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.chave) + " " + json::compacto(c.antes));
    guardado(c.doc)[c.chave] = c.antes;
    modo_view::recarregar_config(e());
    abrir_painel(c.aba);
    clicar(c.codigo, c.passo);
    EXPECT_EQ(guardado(c.doc)[c.chave], json::Valor(c.depois));
    // Without closing, the next round would look for code 9 among the panel's entries and fail.
    modo_view::fechar_painel(e());
  }
}

TEST_F(Entrada, FonteGiraNosDoisSentidosEContadorDaLetra) {
  const auto& tabela = letra::tabela_fontes;
  guardado("letra.json")["fonte"] = std::string(tabela[0].familia);
  guardado("letra.json")["v"] = 4;
  modo_view::recarregar_config(e());
  abrir_painel(2);
  clicar(18, -1);
  // One step back from index 0 wraps round to index 6. Each letter setting changed by a click also
  // adds one to "v", here 4 to 5.
  EXPECT_EQ(guardado("letra.json")["fonte"], std::string(tabela[6].familia));
  EXPECT_EQ(guardado("letra.json")["v"], 5);
  guardado("letra.json")["fonte"] = "Comic";
  modo_view::recarregar_config(e());
  quadro();
  clicar(18, 1);
  // "Comic" is not in the table and counts as index 0, so one step forward gives index 1.
  EXPECT_EQ(guardado("letra.json")["fonte"], std::string(tabela[1].familia));
  clicar(20);
  EXPECT_EQ(guardado("letra.json")["caixa"], true);
  EXPECT_EQ(guardado("letra.json")["v"], 7);
  // Widget and View settings never touch the counter.
  e().aba = 1;
  quadro();
  clicar(22);
  e().aba = 0;
  quadro();
  clicar(15, 0, "dir");
  EXPECT_EQ(guardado("letra.json")["v"], 7);
  EXPECT_FALSE(guardado("widget.json").contains("v"));
  EXPECT_EQ(guardado("modo-view.json")["pos"], "dir");
  // Five setting clicks were made: two on the font, one each on codes 20, 22 and 15. Each is
  // announced once.
  EXPECT_EQ(s.ajustes, 5);
}

TEST_F(Entrada, MatizSomaSetentaModulo360) {
  guardado("modo-view.json")["matiz"] = 300;
  modo_view::recarregar_config(e());
  quadro();
  clicar(10);
  // 300 + 70 = 370, which wraps to 10.
  EXPECT_EQ(guardado("modo-view.json")["matiz"], 10);
}

TEST_F(Entrada, BotoesPrincipais) {
  quadro();
  clicar(3);
  clicar(4);
  clicar(5);
  EXPECT_EQ(s.comandos, (std::vector<std::string>{"anterior", "tocar", "proxima"}));
  clicar(2);
  EXPECT_EQ(s.janela->minimizacoes, 1);
  clicar(0);
  EXPECT_EQ(s.fechar, 1);
  clicar(7);
  EXPECT_EQ(guardado("modo-view.json")["letra"], false);
  EXPECT_TRUE(e().animar_proximo);
}

TEST_F(Entrada, WidgetMudaNaMemoriaENaoNoArquivo) {
  quadro();
  clicar(8);
  EXPECT_EQ(s.alternar_widget, 1);
  EXPECT_EQ(e().cfg_widget["ligado"], true);
  // Only the copy in the state changes here; the document itself is left to the callback counted
  // above.
  EXPECT_EQ(s.documentos.gravacoes["widget.json"], 0);
  // The toggle's picture flips at the next frame.
  EXPECT_TRUE(e().relayout);
}

TEST_F(Entrada, TituloCliqueDuploMaximizaESimplesMove) {
  quadro();
  const double x = 200, y = 10;
  apertar(x, y);
  EXPECT_EQ(s.codigos_arrasto, std::vector<int>{2});
  // 0.3 s between presses still makes a double press, while the 0.5 s used below starts a new
  // single one. The waits are therefore part of what is tested.
  s.avancar(0.3);
  apertar(x, y);
  EXPECT_TRUE(e().maximizada);
  EXPECT_TRUE(s.janela->maximizada);
  EXPECT_EQ(s.janela->largura, 1920u);
  EXPECT_EQ(s.janela->altura, 1040u);
  EXPECT_EQ(s.janela->x, 0);
  // Maximised, the strip does not move the window.
  s.avancar(0.5);
  apertar(x, y);
  EXPECT_EQ(s.codigos_arrasto.size(), 1u);
  s.avancar(0.5);
  apertar(x, y);
  s.avancar(0.3);
  apertar(x, y);  // double press: back to the saved geometry
  EXPECT_FALSE(e().maximizada);
  EXPECT_EQ(s.janela->largura, 902u);
  EXPECT_EQ(s.janela->x, 10);
  EXPECT_EQ(s.janela->y, 20);
  s.avancar(0.5);
  apertar(x, y);
  EXPECT_EQ(s.codigos_arrasto.size(), 2u);
}

TEST_F(Entrada, ArrastoNaBarraBuscaComLimites) {
  e().teste.reset();  // live mode, so the release seeks
  e().midia.duracao = 200;
  // This frame overwrites the duration just set, which is why it is set again below with no frame
  // in between.
  quadro();  // no media session: duration 0 again
  const double x0 = e().barra_x0, x1 = e().barra_x1, y = (e().alvos[11].y0 + e().alvos[11].y1) / 2;
  // Nothing with a duration plays: no drag, no seek.
  apertar(x0 + 10, y);
  EXPECT_TRUE(s.buscas.empty());
  e().midia.duracao = 200;
  modo_view::evento_ponteiro(*s.celula, 1, static_cast<float>(x0 + 5), static_cast<float>(y));
  EXPECT_TRUE(e().arrasto_busca);
  // The pointer goes 500 px past the right end, then past the left one. The position is held to
  // the bar, so 200 s gives seeks to 200 and 0, one for each release.
  modo_view::evento_ponteiro(*s.celula, 0, static_cast<float>(x1 + 500), static_cast<float>(y));
  modo_view::evento_ponteiro(*s.celula, 2, static_cast<float>(x1 + 500), static_cast<float>(y));
  modo_view::evento_ponteiro(*s.celula, 1, static_cast<float>(x0 + 5), static_cast<float>(y));
  modo_view::evento_ponteiro(*s.celula, 0, static_cast<float>(x0 - 500), static_cast<float>(y));
  modo_view::evento_ponteiro(*s.celula, 2, static_cast<float>(x0 - 500), static_cast<float>(y));
  EXPECT_EQ(s.buscas, (std::vector<double>{200, 0}));
  EXPECT_FALSE(e().arrasto_busca);
}

TEST_F(Entrada, ComEstadoDeTesteArrastoNuncaBusca) {
  e().teste->dur = 100;
  quadro();
  const auto& b = e().alvos[11];
  apertar((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
  EXPECT_TRUE(s.buscas.empty());
}

TEST_F(Entrada, PainelEntreControlesNadaEForaSoFecha) {
  abrir_painel(0);
  // Refers into the panel's list, which closing empties, so it must not be read after the outside
  // click.
  const auto& fundo = e().alvos_painel.back();
  ASSERT_EQ(fundo.codigo, 13);
  // Inside the card, below the rows: the background entry.
  apertar(fundo.x0 + 30, fundo.y1 - 70);
  EXPECT_TRUE(e().painel_aberto);
  EXPECT_EQ(s.ajustes, 0);
  // Outside the card, over the close button of the window: only closes.
  apertar(e().alvos[0].x0 + 5, 5);
  EXPECT_FALSE(e().painel_aberto);
  EXPECT_EQ(s.fechar, 0);
  EXPECT_FALSE(s.janela->camadas[5].visivel);
  EXPECT_TRUE(e().alvos_painel.empty());
}

TEST_F(Entrada, EmprestadoIgnoraOEvento) {
  quadro();
  // Holds the state borrowed while the event arrives. The press is dropped instead of waiting, and
  // the flag is read through this same borrow.
  auto trava = s.celula->emprestar();
  modo_view::evento_ponteiro(*s.celula, 1, 10, 10);
  EXPECT_FALSE(trava->pressionado);
}

TEST_F(Entrada, RecarregarAnimaSoPorPosOuLetraEEsvaziaOndasPorCapa) {
  // Each reload compares with what the previous one left, so the edits below pile up in the
  // document but only the newest counts as a difference.
  auto& est = e();
  est.ondas.push_back({0.1, 1});
  guardado("modo-view.json")["giro"] = 80;
  modo_view::recarregar_config(est);
  EXPECT_FALSE(est.animar_proximo);
  EXPECT_EQ(est.ondas.size(), 1u);
  guardado("modo-view.json")["capa"] = true;
  modo_view::recarregar_config(est);
  EXPECT_TRUE(est.ondas.empty());
  EXPECT_FALSE(est.animar_proximo);
  guardado("modo-view.json")["pos"] = 3;  // another type is a difference too
  modo_view::recarregar_config(est);
  EXPECT_TRUE(est.animar_proximo);
  // A changed lyric style drops the laid-out line.
  est.estilo_letra = "x";
  guardado("letra.json")["tam"] = 120;
  modo_view::recarregar_config(est);
  EXPECT_FALSE(est.estilo_letra);
  EXPECT_TRUE(est.relayout);
}

}  // namespace
