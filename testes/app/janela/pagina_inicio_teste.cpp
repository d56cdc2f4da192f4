// The Início page end to end: the real window and markup, the handlers and
// the refresh over a controller on the simulated machine. Gestures are
// pointer events on the window; results are read on the simulated machine,
// in its files and on the page's items.
#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QQmlProperty>

#include "apoio.h"
#include "app/graficos/chamadas.h"
#include "app/janela/janela_principal.h"
#include "app/main/montagem.h"
#include "app/main/operacoes_qt.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/tratadores.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/tique.h"
#include "nucleo/equalizador/apo.h"
#include "nucleo/json/escrita.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/sessoes.h"
#include "testes/app/vinculo/apoio.h"
#include "testes/nucleo/controlador/controlador_fixture.h"  // id_saida, id_mic, EntradaParada

namespace {

using app::janela::JanelaPrincipal;
using json::Valor;

// One card's entry as the stored layout writes it. The numbers l and c are the row and column,
// counted from 0, and w is the width in columns: {1, 1, 1, 2} is the second row and second column,
// two columns wide. Tests compare the whole entry for equality, so an extra or missing key fails
// them.
Valor posicao(const char* id, int l, int c, int a, int w) {
  return {{"id", id}, {"l", l}, {"c", c}, {"a", a}, {"w", w}};
}

// SetUp creates only the window and its operations; a test then calls abrir() with its own config
// to build the controller, the screen state and the handlers around it. Nothing ticks by itself
// here: a test calls passo() for the controller and assentar() for the event loop, and reads the
// result afterwards.
class PaginaInicio : public testing::Test {
 protected:
  void SetUp() override {
    auto j = JanelaPrincipal::criar(motor);
    ASSERT_TRUE(j) << j.error();
    janela = std::move(*j);
    graficos::conectar_chamadas(*janela->globais().chamadas);
    operacoes = std::make_unique<app::main::OperacoesQt>(*janela);
  }
  // Left to the members' reverse order of destruction, estado, tela and the simulated machine
  // would go before the window. Clearing ctx and then the window by hand lets the window go while
  // they are still alive.
  void TearDown() override {
    ctx = {};
    janela.reset();
  }

  // The program as start-up wires it, over `config`, at w x h.
  void abrir(Valor config = Valor::object(), int w = 1040, int h = 684) {
    w_ = w;
    h_ = h;
    janela->janela().resize(w, h);
    // Overwrites any channel list the caller passed, so the Canais card has four strips with
    // master first, which the mute test relies on for its index 0 and its width of 189 px.
    config["canais"] = Valor::array({"master", "mic", "foco", "nenhum"});
    auto montagem = controlador::montar(m.sistema(), std::move(config), [] {});
    estado = std::make_shared<app::main::EstadoApp>(std::move(montagem.controlador));
    // The media thread's two steps, run by the tick instead of a thread.
    auto [emissor, receptor] = comum::canal<midia::ComandoMidia>();
    // The two ends of the media channel part here: the controller gets the sender a few lines
    // below, and the fixture keeps the receiver, which passo() empties.
    comandos = std::move(receptor);
    {
      auto c = estado->emprestar_mut();
      c->midia.comandos_midia = std::move(emissor);
      // The reader is given the controller's own media state, so what a pass finds is there for
      // the controller's tick. The enclosing block ends the borrow before passo() takes its own.
      leitor.emplace(m.sistema(), m.sistema().midia->obter_gerenciador(), c->midia.midia, [] {});
    }
    tela = std::make_shared<app::vinculo::CelulaTela>();
    {
      auto t = tela->emprestar_mut();
      // The screen is prepared with the root item, the appearance global and the machine before
      // the store and the drawings are put in. This has to precede the first passo(), which
      // refreshes through this same object.
      app::main::preparar_tela(*t, &raiz(), &janela->global_aparencia(), m.sistema());
      t->armazem = janela->globais().armazem;
      t->edicao_inicio.desenhos = graficos::desenhos_tema();
    }
    ctx.estado = estado;
    ctx.tela = tela;
    ctx.sistema = m.sistema();
    ctx.janela = operacoes.get();
    ctx.notificador = estado->emprestar()->notificador;
    // A refresh requested by a handler runs the whole tick, media pass included, not just the
    // drawing of the page.
    ctx.atualizar = std::make_shared<const std::function<void()>>([this] { passo(); });
    // Restarting the widget, stopping the meters, hiding the window and ending the process do
    // nothing in these tests, so a handler that reaches one of them leaves the test process
    // running.
    ctx.reiniciar_widget = [] {};
    ctx.parar_medidores = [] {};
    ctx.reiniciar_aparar_memoria = [] {};
    ctx.esconder_janela = [] {};
    ctx.tem_bandeja = [] { return true; };
    ctx.encerrar_processo = [](int) {};
    app::vinculo::conectar_chamadas_atualizar(raiz(), ctx);
    app::vinculo::conectar_chamadas(raiz(), ctx);
    // Navigation is a request: the page changes because this callback sets it, and the passo()
    // after it fills the new page in the same call. Without it raiz().navegar(1) would leave the
    // page where it was.
    raiz().ao_navegar([this](int pagina) {
      raiz().definir_pagina(pagina);
      passo();
    });
    // The first tick supplies the data and the event loop then lets the page take it up, so
    // cartoes() can be read as soon as abrir() returns.
    passo();
    assentar();
  }

  // The main tick: the media pass and its commands, the controller, the refresh.
  void passo() {
    while (auto cmd = comandos.tentar_receber()) leitor->executar(*cmd);
    // Commands queued by handlers have run by now, so this pass reads the player after them. The
    // controller then ticks on fresh media state and the screen is refreshed last; another order
    // would show results one tick late.
    leitor->passar();
    {
      auto c = estado->emprestar_mut();
      controlador::tique(*c);
    }
    // Borrowed again after the block above has released the controller's borrow, so the tick and
    // the refresh do not overlap.
    auto c = estado->emprestar_mut();
    auto t = tela->emprestar_mut();
    app::vinculo::atualizar_tela(*t, *c);
  }
  // Lets zero-delay jobs and the bindings settle.
  void assentar(int ms = 40) {
    // Two clocks are involved: the event loop runs for ms of real time, while the animation clock
    // moves a fixed 8 ms whatever ms is. Tests that measure animation time have to count those 8
    // ms.
    apoio::rodar_eventos(ms);
    relogio.avancar(8);
  }

  app::janela::Raiz& raiz() { return janela->raiz(); }
  QQuickWindow& w() { return janela->janela(); }
  // Null while another page is shown, since the page sits in a Loader. Fetch it again after
  // navigating instead of keeping the pointer.
  QQuickItem* pagina() { return instancia(w().contentItem(), "pagina_inicio"); }

  static QQuickItem* achar(QQuickItem* i, const char* id) { return teste::achar(i, QLatin1String(id)); }
  // What a condition (a Loader) holds, or null.
  static QQuickItem* instancia(QQuickItem* dentro, const char* condicao) {
    QQuickItem* l = achar(dentro, condicao);
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  // Row i of a Repeater, or null.
  static QQuickItem* item_de(QQuickItem* repetidor, int i) {
    // itemAt is a QML method with no C++ declaration to call, hence the invocation by name. The
    // result stays null for a missing repeater or an index out of range.
    QQuickItem* item = nullptr;
    if (repetidor) QMetaObject::invokeMethod(repetidor, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
    return item;
  }
  // The card frames, in model order.
  std::vector<QQuickItem*> cartoes() {
    // Empty when the page or its grid is not there. An entry can be null if the Repeater has no
    // item at that index, which is why cartao() checks each one before reading its id.
    std::vector<QQuickItem*> r;
    QQuickItem* rep = achar(pagina(), "grade_cartoes");
    if (!rep) return r;
    const int n = rep->property("count").toInt();
    for (int i = 0; i < n; ++i) r.push_back(item_de(rep, i));
    return r;
  }
  QQuickItem* cartao(const QString& id) {
    for (QQuickItem* c : cartoes())
      if (c && c->property("id_cartao").toString() == id) return c;
    return nullptr;
  }
  // A point of `item` in window coordinates.
  static QPointF em(QQuickItem* item, double x, double y) { return item->mapToScene(QPointF(x, y)); }
  static QPointF centro(QQuickItem* item) { return em(item, item->width() / 2, item->height() / 2); }

  // Unlike teste::clicar, this lets the event loop run after the click. The double-click tests use
  // teste::clicar directly so that no such wait comes between the two presses.
  void clicar(QPointF p) {
    teste::clicar(w(), p);
    assentar();
  }
  // Press at `de`, move in steps to `para`, release there.
  void arrastar(QPointF de, QPointF para, bool soltar = true) {
    // The move is split in four, so a drag from x 100 to 300 reports 150, 200, 250 and 300. With
    // soltar false the button stays down and the caller has to end the gesture.
    teste::mouse(w(), QEvent::MouseButtonPress, de);
    for (int k = 1; k <= 4; ++k) teste::mouse(w(), QEvent::MouseMove, de + (para - de) * k / 4.0);
    if (soltar) teste::mouse(w(), QEvent::MouseButtonRelease, para);
    assentar();
  }

  // Reads the config file on the simulated machine, not the controller's memory. The layout given
  // to abrir() is not in that file, so null means that the program has stored no layout since the
  // test began.
  Valor layout_gravado() {
    const auto texto = m.ler(apoio::arquivo_config);
    const auto doc = json::ler(texto);
    return doc && doc->contains("layout_inicio") ? (*doc)["layout_inicio"] : Valor();
  }
  std::string texto(QQuickItem* item) { return item ? item->property("text").toString().toStdString() : ""; }

  // Shown only to be captured: a shown window's render loop drives the
  // animations with its own clock instead of the test's.
  void salvar(const char* nome) {
    ASSERT_TRUE(janela->mostrar());
    teste::salvar_quadro(janela->capturar(), nome);
  }

  // Declaration order matters: the animation clock exists before the engine and the window and
  // outlives them, the engine outlives the window created from it, and operacoes comes after the
  // window it refers to.
  teste::RelogioAnimacao relogio;
  QQmlEngine motor;
  std::unique_ptr<JanelaPrincipal> janela;
  std::unique_ptr<app::main::OperacoesQt> operacoes;
  apoio::MaquinaTemporaria m;
  std::shared_ptr<app::main::EstadoApp> estado;
  std::shared_ptr<app::vinculo::CelulaTela> tela;
  app::vinculo::ContextoUi ctx;
  comum::Receptor<midia::ComandoMidia> comandos;
  std::optional<midia::LeitorSessoes> leitor;
  int w_ = 1040, h_ = 684;
};

// ---- the grid

struct CasoLayout {
  // Height of the window, not of the page: the page is 44 px shorter, 640 px for 684 and 880 px
  // for 924.
  int altura;
  std::vector<std::tuple<const char*, const char*, QRectF>> cartoes;  // id, body, frame in page coordinates
};

class LayoutPadrao : public PaginaInicio, public testing::WithParamInterface<CasoLayout> {};

// No layout is passed, so the default one is tested. It depends on the height: three cards at 684,
// and the equalizer and devices cards as a third row at 924. Columns are 244 px with 12 px gaps,
// so two of them make 500 and three make 756.
TEST_P(LayoutPadrao, CartoesOndeOLayoutOsPoe) {
  const auto& caso = GetParam();
  abrir(Valor::object(), 1040, caso.altura);
  const auto frames = cartoes();
  ASSERT_EQ(frames.size(), caso.cartoes.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& [id, corpo, ret] = caso.cartoes[i];
    SCOPED_TRACE(id);
    ASSERT_NE(frames[i], nullptr);
    EXPECT_EQ(frames[i]->property("id_cartao").toString(), QString::fromLatin1(id));
    // The tolerance is for the taller window, where a row is 710 / 3 px high and has no exact
    // binary value.
    EXPECT_NEAR(frames[i]->x(), ret.x(), 0.01);
    EXPECT_NEAR(frames[i]->y(), ret.y(), 0.01);
    EXPECT_NEAR(frames[i]->width(), ret.width(), 0.01);
    EXPECT_NEAR(frames[i]->height(), ret.height(), 0.01);
    EXPECT_NE(instancia(frames[i], corpo), nullptr);  // the body its kind names, and only it
    for (const char* outro :
         {"cartao_canais", "cartao_microfone", "cartao_midia", "cartao_dispositivos", "cartao_equalizador"})
      if (std::string(outro) != corpo) {
        EXPECT_EQ(instancia(frames[i], outro), nullptr) << outro;
      }
    // The move handle belongs to edit mode, which is off when the page opens.
    EXPECT_EQ(instancia(frames[i], "alca_mover"), nullptr);
  }
  salvar(caso.altura == 684 ? "pravex_inicio_1040x684.png" : "pravex_inicio_1040x924.png");
}

// 2 rows of 241 px under 640 px of page; 3 rows of 236.67 px from 880 px.
INSTANTIATE_TEST_SUITE_P(
    PaginaInicio, LayoutPadrao,
    testing::Values(CasoLayout{684,
                               {{"canais", "cartao_canais", {32, 106, 756, 241}},
                                {"mic", "cartao_microfone", {32, 359, 244, 241}},
                                {"midia", "cartao_midia", {288, 359, 500, 241}}}},
                    CasoLayout{924,
                               {{"canais", "cartao_canais", {32, 106, 756, 710.0 / 3}},
                                {"mic", "cartao_microfone", {32, 106 + 746.0 / 3, 244, 710.0 / 3}},
                                {"midia", "cartao_midia", {288, 106 + 746.0 / 3, 500, 710.0 / 3}},
                                {"eq", "cartao_equalizador", {32, 106 + 2 * 746.0 / 3, 500, 710.0 / 3}},
                                {"disp", "cartao_dispositivos", {544, 106 + 2 * 746.0 / 3, 244, 710.0 / 3}}}}),
    [](const testing::TestParamInfo<CasoLayout>& i) { return "Altura" + std::to_string(i.param.altura); });

// ---- edit mode

// Canais over the first row, Microfone and Mídia under it: one free cell at (1, 2).
Valor layout_edicao() {
  return {{"layout_inicio",
           Valor::array({posicao("canais", 0, 0, 1, 3), posicao("mic", 1, 0, 1, 1), posicao("midia", 1, 1, 1, 1)})}};
}

// Starts each test already in edit mode, entered through the page's own button, with the layout
// above in memory and nothing written to the file yet.
class EdicaoInicio : public PaginaInicio {
 protected:
  void SetUp() override {
    PaginaInicio::SetUp();
    abrir(layout_edicao());
    clicar(centro(achar(pagina(), "botao_editar")));
    ASSERT_TRUE(raiz().editando_cartoes());
  }
  // The card's drag cover, which exists only in edit mode; null afterwards, or when the card's
  // kind of Loader holds nothing.
  QQuickItem* capa(const char* id) { return instancia(cartao(QString::fromLatin1(id)), "alca_mover"); }
  // The card of `id` in the stored layout, or null.
  Valor gravado(const char* id) {
    for (const auto& c : layout_gravado())
      if (c.value("id", "") == id) return c;
    return nullptr;
  }
  QQuickItem* celula(int i) { return item_de(achar(pagina(), "celulas"), i); }
  int celulas() { return achar(pagina(), "celulas")->property("count").toInt(); }
};

TEST_F(EdicaoInicio, MostraAlcasPorTipoECelulasLivres) {
  EXPECT_EQ(texto(achar(pagina(), "subtitulo_inicio")),
            "Arraste para mover · puxe a borda para mudar o tamanho · × tira · + coloca");
  const struct {
    const char* id;
    bool largura, altura;
  } casos[] = {{"canais", true, true}, {"mic", false, false}, {"midia", true, false}};
  // Handles depend on the kind of card: Canais can grow both ways, Mídia only in width and
  // Microfone not at all. The comparison checks presence and absence alike.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    QQuickItem* f = cartao(QString::fromLatin1(c.id));
    EXPECT_NE(instancia(f, "alca_mover"), nullptr);
    EXPECT_NE(instancia(f, "botao_remover"), nullptr);
    EXPECT_EQ(instancia(f, "alcas_largura") != nullptr, c.largura);
    EXPECT_EQ(instancia(f, "alcas_altura") != nullptr, c.altura);
  }
  ASSERT_EQ(celulas(), 1);
  // The free cell is in the third column of the second row: x = 32 + 2 * (244 + 12) = 544 and y =
  // 106 + 241 + 12 = 359.
  EXPECT_EQ(celula(0)->x(), 544);
  EXPECT_EQ(celula(0)->y(), 359);
  salvar("pravex_inicio_edicao.png");

  clicar(centro(achar(pagina(), "botao_editar")));  // "Concluir"
  EXPECT_FALSE(raiz().editando_cartoes());
  EXPECT_EQ(celulas(), 0);
  EXPECT_EQ(capa("midia"), nullptr);
  EXPECT_EQ(texto(achar(pagina(), "subtitulo_inicio")), "Tudo do seu PRAVEX em um só lugar.");
}

TEST_F(EdicaoInicio, MoverParaCelulaLivreGravaOLayout) {
  QQuickItem* c = capa("midia");
  const QPointF de = centro(c);
  teste::mouse(w(), QEvent::MouseButtonPress, de);
  // Settled before the first move, so that the outline can be seen without the snap ghost, which
  // appears once the pointer has moved.
  assentar();
  // The press alone: only the outline, exactly over the card.
  QQuickItem* contorno = instancia(pagina(), "contorno_arrastado");
  ASSERT_NE(contorno, nullptr);
  EXPECT_EQ(QRectF(contorno->x(), contorno->y(), contorno->width(), contorno->height()), QRectF(288, 359, 244, 241));
  EXPECT_EQ(instancia(pagina(), "fantasma_encaixe"), nullptr);
  // Four moves of 64 px add up to 256, one column with its gap, which brings the card from x 288
  // to the free cell at 544.
  for (int k = 1; k <= 4; ++k) teste::mouse(w(), QEvent::MouseMove, de + QPointF(64 * k, 0));
  assentar();
  QQuickItem* fantasma = instancia(pagina(), "fantasma_encaixe");
  ASSERT_NE(fantasma, nullptr);
  EXPECT_EQ(fantasma->x(), 544);
  // Green marks a cell that accepts the card; the refused drop further down checks for the red.
  EXPECT_EQ(QQmlProperty::read(fantasma, "border.color").value<QColor>(), QColor("#5cc98a"));
  teste::mouse(w(), QEvent::MouseButtonRelease, de + QPointF(256, 0));
  assentar();
  EXPECT_EQ(instancia(pagina(), "contorno_arrastado"), nullptr);
  EXPECT_EQ(gravado("midia"), posicao("midia", 1, 2, 1, 1));
  EXPECT_EQ(cartao("midia")->x(), 544);
  EXPECT_EQ(celulas(), 1);
  // The number of free cells is unchanged but the cell is another: the one the card left, at 32 +
  // 256 = 288.
  EXPECT_EQ(celula(0)->x(), 288);
}

TEST_F(EdicaoInicio, AlargarPelaAlcaDireita) {
  QQuickItem* f = cartao("midia");
  // The handle is caught 7 px inside the right edge and pulled by one column step of 256 px. The
  // card then spans 244 + 12 + 244 = 500 px and covers the last free cell.
  arrastar(em(f, f->width() - 7, f->height() / 2), em(f, f->width() - 7 + 256, f->height() / 2));
  EXPECT_EQ(gravado("midia"), posicao("midia", 1, 1, 1, 2));
  EXPECT_EQ(cartao("midia")->width(), 500);
  EXPECT_EQ(celulas(), 0);
}

TEST_F(EdicaoInicio, CelulaOcupadaRecusadaEmVermelho) {
  const QPointF de = centro(capa("mic"));
  // 253 px is one row with its gap (241 + 12). The button is kept down because the ghost and its
  // colour have to be read during the drag.
  arrastar(de, de - QPointF(0, 253), false);  // onto the Canais card, which cannot swap with it
  QQuickItem* fantasma = instancia(pagina(), "fantasma_encaixe");
  ASSERT_NE(fantasma, nullptr);
  EXPECT_FALSE(raiz().fantasma_valido());
  EXPECT_EQ(QQmlProperty::read(fantasma, "border.color").value<QColor>(), QColor("#ff6b81"));
  teste::mouse(w(), QEvent::MouseButtonRelease, de - QPointF(0, 253));
  assentar();
  EXPECT_TRUE(layout_gravado().is_null());  // nothing stored
  EXPECT_EQ(cartao("mic")->y(), 359);
}

TEST_F(EdicaoInicio, ArrastoCanceladoOuPaginaQueSaiNaoSolta) {
  const QPointF de = centro(capa("midia"));
  arrastar(de, de + QPointF(256, 0), false);
  ASSERT_TRUE(raiz().movendo_cartao());
  // Qt takes the grab away without a release event, so the page has to end the drag itself. The
  // release sent afterwards shows that a late one no longer drops the card in the free cell.
  w().mouseGrabberItem()->ungrabMouse();  // the grab is lost
  assentar();
  EXPECT_FALSE(raiz().movendo_cartao());
  teste::mouse(w(), QEvent::MouseButtonRelease, de + QPointF(256, 0));
  assentar();
  EXPECT_TRUE(layout_gravado().is_null());

  arrastar(de, de + QPointF(256, 0), false);
  ASSERT_TRUE(raiz().movendo_cartao());
  raiz().navegar(1);  // the page goes away mid-drag
  assentar();
  EXPECT_FALSE(raiz().movendo_cartao());
  // This release arrives while another page is shown. Returning to page 0 then proves that neither
  // an outline nor a stored move survived the change of page.
  teste::mouse(w(), QEvent::MouseButtonRelease, de + QPointF(256, 0));
  raiz().navegar(0);
  assentar();
  EXPECT_EQ(instancia(pagina(), "contorno_arrastado"), nullptr);
  EXPECT_TRUE(layout_gravado().is_null());
}

TEST_F(EdicaoInicio, RemoverEColocarDeVoltaPeloMenu) {
  clicar(centro(instancia(cartao("midia"), "botao_remover")));
  EXPECT_TRUE(gravado("midia").is_null());
  // Tells a removal from a file never written: gravado() is null in both cases, but here a layout
  // must have been stored without the card.
  EXPECT_FALSE(layout_gravado().is_null());
  EXPECT_EQ(cartao("midia"), nullptr);
  ASSERT_EQ(celulas(), 2);

  // Escape closes the menu; a click on the panel keeps it open.
  clicar(centro(celula(0)));
  QQuickItem* menu = instancia(pagina(), "menu_cartoes");
  ASSERT_NE(menu, nullptr);
  clicar(em(menu, 150, 30));
  EXPECT_TRUE(raiz().menu_cartoes_aberto());
  // Sent straight to the window, so it is handled before sendEvent returns; assentar() then gives
  // the menu's Loader time to drop the panel.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  QCoreApplication::sendEvent(&w(), &esc);
  assentar();
  EXPECT_FALSE(raiz().menu_cartoes_aberto());
  EXPECT_EQ(instancia(pagina(), "menu_cartoes"), nullptr);

  clicar(centro(celula(0)));
  menu = instancia(pagina(), "menu_cartoes");
  ASSERT_NE(menu, nullptr);
  // Three entries of 58 px plus 74 px of panel, 248 in all. Canais and Microfone are on the page
  // already and so are not offered.
  EXPECT_EQ(menu->height(), 58 * 3 + 74);  // Mídia, Equalizador, Dispositivos
  QQuickItem* midia = item_de(achar(menu, "entradas"), 0);
  ASSERT_NE(midia, nullptr);
  EXPECT_EQ(midia->property("cabe").toBool(), true);
  salvar("pravex_inicio_menu.png");
  clicar(centro(midia));
  EXPECT_FALSE(raiz().menu_cartoes_aberto());
  // The card goes into the cell whose + was clicked, the first free one at row 1, column 1, and
  // one column wide.
  EXPECT_EQ(gravado("midia"), posicao("midia", 1, 1, 1, 1));
  EXPECT_NE(cartao("midia"), nullptr);
}

// ---- the cards

TEST_F(PaginaInicio, MudoDoCanalMutaOAlvo) {
  abrir();
  QQuickItem* faixas = achar(instancia(cartao("canais"), "cartao_canais"), "faixas");
  ASSERT_NE(faixas, nullptr);
  EXPECT_EQ(faixas->property("count").toInt(), 4);
  QQuickItem* faixa = item_de(faixas, 0);
  ASSERT_NE(faixa, nullptr);
  EXPECT_EQ(faixa->width(), 189);  // 756 / 4
  // A reference to the simulated device itself, so later reads of mudo see what the program has
  // done to it.
  auto& saida = *m.maquina().audio().dispositivo(apoio::id_saida);
  ASSERT_FALSE(saida.mudo);
  clicar(centro(achar(faixa, "botao_mudo")));
  // The master output mutes once the mute sound has played.
  m.maquina().relogio().avancar(std::chrono::milliseconds(200));
  passo();
  EXPECT_TRUE(saida.mudo);
  EXPECT_TRUE(achar(faixa, "botao_mudo")->property("estilo").toString() == "mudo");
  // Unmuting has no sound to wait for: the device is checked right after the click, without moving
  // the machine's clock.
  clicar(centro(achar(faixa, "botao_mudo")));
  EXPECT_FALSE(saida.mudo);
}

TEST_F(PaginaInicio, MudoDoMicrofoneMutaOMicrofone) {
  abrir();
  QQuickItem* corpo = instancia(cartao("mic"), "cartao_microfone");
  ASSERT_NE(corpo, nullptr);
  EXPECT_EQ(texto(achar(corpo, "nome_microfone")), "Microfone (HyperX Cloud II)");
  auto& mic = *m.maquina().audio().dispositivo(apoio::id_mic);
  ASSERT_FALSE(mic.mudo);
  clicar(centro(achar(corpo, "botao_mudo")));
  EXPECT_TRUE(mic.mudo);
  EXPECT_TRUE(achar(corpo, "botao_mudo")->property("estilo").toString() == "mudo");
}

TEST_F(PaginaInicio, BarraDeBuscaBuscaESeguraOEscolhido) {
  abrir();
  auto sessao = m.maquina().midia().todas().at(0);
  QQuickItem* corpo = instancia(cartao("midia"), "cartao_midia");
  QQuickItem* barra = instancia(instancia(corpo, "sessao_midia"), "barra_busca_midia");
  ASSERT_NE(barra, nullptr);
  // The two-column card less 24 px on either side: 500 - 48. The click at 226 below is exactly
  // half of it.
  EXPECT_EQ(barra->width(), 452);
  EXPECT_EQ(texto(achar(instancia(corpo, "sessao_midia"), "titulo_midia")), "Manhã de Domingo");

  // A cancelled drag asks for nothing and drops the choice at once.
  arrastar(em(barra, 100, 8), em(barra, 300, 8), false);
  EXPECT_GE(barra->property("valor_arraste").toDouble(), 0);
  w().mouseGrabberItem()->ungrabMouse();
  assentar();
  // -1 stands for no chosen position; while dragging the value is 0 or more.
  EXPECT_EQ(barra->property("valor_arraste").toDouble(), -1);
  // Runs whatever the drag may have queued; without this tick the empty command list would prove
  // nothing.
  passo();
  EXPECT_TRUE(sessao->comandos().empty());

  // Pressed and released at the middle: the player seeks to half of 215 s.
  clicar(em(barra, 226, 8));
  passo();
  // Half of 215 s is 107.5 s, which the command carries in units of 100 ns: 107.5 * 10,000,000 =
  // 1,075,000,000.
  EXPECT_EQ(sessao->comandos(), (std::vector<std::string>{"posicao:1075000000"}));
  // The bar holds the chosen position for 900 ms whatever is reported.
  raiz().definir_midia_posicao(10);
  EXPECT_TRUE(barra->property("segurando").toBool());
  // With the 8 ms from assentar() the hold has lasted 808 ms here, still under 900. The next 150
  // bring it to 958, past the limit, and the bar goes back to the reported 10 s.
  relogio.avancar(800);
  EXPECT_TRUE(barra->property("segurando").toBool());
  EXPECT_DOUBLE_EQ(barra->property("posicao_exibida").toDouble(), 107.5);
  relogio.avancar(150);
  EXPECT_FALSE(barra->property("segurando").toBool());
  EXPECT_EQ(barra->property("valor_arraste").toDouble(), -1);
  EXPECT_DOUBLE_EQ(barra->property("posicao_exibida").toDouble(), 10);
}

TEST_F(PaginaInicio, EqualizadorChaveEBandaMudamOArquivo) {
  abrir(Valor::object(), 1040, 924);
  const std::string arquivo = "C:\\Program Files\\EqualizerAPO\\config\\pravex_eq.txt";
  QQuickItem* corpo = instancia(cartao("eq"), "cartao_equalizador");
  ASSERT_NE(corpo, nullptr);
  const bool ligado = raiz().equalizador_ligado();
  const std::string antes = m.ler(arquivo);
  clicar(centro(achar(corpo, "chave_equalizador")));
  EXPECT_NE(raiz().equalizador_ligado(), ligado);
  const std::string depois_chave = m.ler(arquivo);
  EXPECT_NE(depois_chave, antes);

  // A press at the top of the first band's column: +12 dB, written 120 ms later.
  QQuickItem* bandas = achar(corpo, "bandas");
  ASSERT_EQ(bandas->property("count").toInt(), 7);
  // Seven columns share the 500 px card less 12 px on each side, 68 px each, so the first is
  // centred at 12 + 34 = 46. The fourth, used for the wheel below, is at 12 + 3.5 * 68 = 250.
  const double x = 12 + 0.5 * (500 - 24) / 7.0;
  teste::clicar(w(), em(corpo, x, 64));
  assentar();
  // The gain is in the config at once, while the file waits for the delayed write; hence the 150
  // ms on the machine's clock and the tick before the file is compared.
  EXPECT_EQ(config::ganhos_eq(estado->emprestar()->config).at("subgraves"), 12.0);
  m.maquina().relogio().avancar(std::chrono::milliseconds(150));
  passo();
  EXPECT_NE(m.ler(arquivo), depois_chave);

  // The wheel nudges the band under the pointer, except over the bottom 40 px.
  const double medios = 12 + 3.5 * (500 - 24) / 7.0;
  EXPECT_TRUE(teste::rolar(w(), em(corpo, medios, 120), 120));
  EXPECT_FALSE(teste::rolar(w(), em(corpo, medios, corpo->height() - 20), 120));
  // One wheel notch of 120 adds 0.5 dB. The value also shows that the refused notch over the
  // bottom strip added nothing.
  EXPECT_EQ(config::ganhos_eq(estado->emprestar()->config).at("medios"), 0.5);
}

// The card's bands, as the page's: a double click resets at the second
// release, the pointer's 20 px move in between notwithstanding.
TEST_F(PaginaInicio, DuploCliqueNaBandaDoCartaoZeraAoSoltar) {
  // Starts from 6 dB so that a reset to 0 can be told from a band that was never touched.
  abrir(Valor{{"eq", {{"subgraves", 6}}}}, 1040, 924);
  QQuickItem* corpo = instancia(cartao("eq"), "cartao_equalizador");
  ASSERT_NE(corpo, nullptr);
  const QPointF p = em(corpo, 12 + 0.5 * (500 - 24) / 7.0, 90);
  teste::clicar(w(), p);
  teste::pressionar_duplo(w(), p);
  teste::mouse(w(), QEvent::MouseMove, p + QPointF(0, -20));
  teste::mouse(w(), QEvent::MouseButtonRelease, p + QPointF(0, -20));
  assentar();
  EXPECT_EQ(config::ganhos_eq(estado->emprestar()->config).at("subgraves"), 0.0);
}

TEST_F(PaginaInicio, AcaoDoEqualizerApoNoRodapeDoCartao) {
  abrir(Valor::object(), 1040, 924);
  QQuickItem* corpo = instancia(cartao("eq"), "cartao_equalizador");
  ASSERT_NE(corpo, nullptr);
  const double h = corpo->height();
  EXPECT_EQ(instancia(corpo, "botao_acao_cartao_eq"), nullptr);
  // The bands end 36 px above the card's bottom without the button and 62 px with it, so they give
  // up 26 px to make room.
  EXPECT_DOUBLE_EQ(corpo->property("base_faixas").toDouble(), h - 36);

  // The borrow lasts for this statement alone and is over before passo() borrows the controller
  // again.
  estado->emprestar_mut()->estado_apo = equalizador::apo_ausente;
  passo();
  assentar();
  QQuickItem* botao = instancia(corpo, "botao_acao_cartao_eq");
  ASSERT_NE(botao, nullptr);
  EXPECT_EQ(botao->property("texto").toString(), QStringLiteral("Baixar Equalizer APO"));
  EXPECT_EQ(botao->width(), 220);  // min(500 - 48, 220)
  EXPECT_DOUBLE_EQ(corpo->property("base_faixas").toDouble(), h - 62);
  salvar("pravex_inicio_acao_eq.png");
  clicar(centro(botao));
  const auto chamadas = m.maquina().shell().chamadas();
  ASSERT_EQ(chamadas.size(), 1u);
  EXPECT_EQ(chamadas[0].verbo, "open");
  EXPECT_TRUE(chamadas[0].arquivo.starts_with("https://"));
}

TEST_F(PaginaInicio, DispositivosMostraControleSaidaEEntrada) {
  abrir(Valor::object(), 1040, 924);
  {
    auto c = estado->emprestar_mut();
    // The connection has its own lock, held while its fields are set together. Lock and borrow
    // both end with the block, before the tick that reads the connection.
    std::lock_guard g(c->enlace_midi.conexao_midi->trava);
    c->enlace_midi.conexao_midi->conectado = true;
    c->enlace_midi.conexao_midi->entrada = std::make_shared<apoio::EntradaParada>();
    c->enlace_midi.conexao_midi->nome_porta = "PRAVEX TRIO MIDI 1";
  }
  passo();
  QQuickItem* corpo = instancia(cartao("disp"), "cartao_dispositivos");
  ASSERT_NE(corpo, nullptr);
  EXPECT_EQ(texto(achar(corpo, "linha_controle")), "PRAVEX TRIO conectado");
  EXPECT_EQ(achar(corpo, "ponto_controle")->property("variante").toInt(), 1);
  EXPECT_EQ(texto(achar(corpo, "saida_padrao")), "Alto-falantes (Realtek(R) Audio)");
  EXPECT_EQ(texto(achar(corpo, "entrada_padrao")), "Microfone (HyperX Cloud II)");
}

// On a one-cell Mídia card a long application name is cut on the left 8 px
// before the title; a short one keeps its full text at the right edge.
TEST_F(PaginaInicio, NomeDoAppNoCartaoMidiaEstreitoParaAntesDoTitulo) {
  abrir(layout_edicao());
  QQuickItem* corpo = instancia(cartao("midia"), "cartao_midia");
  ASSERT_NE(corpo, nullptr);
  QQuickItem* titulo = achar(corpo, "titulo_cartao");
  QQuickItem* app = instancia(corpo, "sessao_midia")->findChild<QQuickItem*>(QStringLiteral("app_midia"));
  ASSERT_NE(app, nullptr);
  const double fim_titulo = titulo->mapToScene(QPointF(titulo->width(), 0)).x();
  // The name is right-aligned 20 px inside the card's edge, for the cut text and the short one
  // alike.
  const double borda = corpo->mapToScene(QPointF(corpo->width() - 20, 0)).x();
  for (const auto& [nome, cortado] :
       {std::pair{"Reprodutor de Mídia com um nome comprido demais", true}, std::pair{"Spotify", false}}) {
    raiz().definir_midia_app(nome);
    assentar();
    EXPECT_EQ(app->property("truncated").toBool(), cortado) << nome;
    EXPECT_GE(app->mapToScene(QPointF(0, 0)).x(), fim_titulo + 8 - 1e-6) << nome;
    EXPECT_DOUBLE_EQ(app->mapToScene(QPointF(app->width(), 0)).x(), borda) << nome;
    if (cortado) salvar("pravex_inicio_midia_estreita.png");
  }
}

TEST_F(PaginaInicio, NadaTocando) {
  abrir();
  m.maquina().midia().limpar();
  // The tick makes the reader notice that the sessions are gone; assentar() then lets the Loaders
  // exchange the session's items for the empty notice.
  passo();
  assentar();
  QQuickItem* corpo = instancia(cartao("midia"), "cartao_midia");
  EXPECT_NE(instancia(corpo, "nada_tocando"), nullptr);
  EXPECT_EQ(instancia(corpo, "sessao_midia"), nullptr);
  EXPECT_EQ(instancia(corpo, "fundo_capa"), nullptr);
  salvar("pravex_inicio_nada_tocando.png");
}

TEST_F(PaginaInicio, LinksEModoView) {
  std::vector<std::string> ajustes;
  abrir(Valor::object(), 1040, 924);
  raiz().ao_alterar_ajuste([&](const std::string& k, const std::string& v) { ajustes.push_back(k + "=" + v); });
  clicar(centro(achar(pagina(), "entrada_modo_view")));
  EXPECT_EQ(ajustes, (std::vector<std::string>{"abrir_view="}));
  const struct {
    const char* cartao;
    const char* corpo;
    const char* link;
    // True when the link sits in a Loader of its own and has to be fetched through instancia()
    // instead of achar().
    bool condicao;
    int pagina;
  } casos[] = {{"canais", "cartao_canais", "link_aplicativos", false, 1},
               {"eq", "cartao_equalizador", "link_equalizador", true, 3},
               {"disp", "cartao_dispositivos", "link_configuracoes", false, 4}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.link);
    QQuickItem* corpo = instancia(cartao(QString::fromLatin1(c.cartao)), c.corpo);
    QQuickItem* link = c.condicao ? instancia(corpo, c.link) : achar(corpo, c.link);
    ASSERT_NE(link, nullptr);
    clicar(centro(link));
    EXPECT_EQ(raiz().pagina(), c.pagina);
    EXPECT_EQ(pagina(), nullptr);
    // The next case looks its card up on the Início page, which no longer exists once a link has
    // been followed.
    raiz().navegar(0);
    assentar();
  }
}

}  // namespace
