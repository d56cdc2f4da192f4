/*
 * Drives the settings page of the real window with pointer events and compares the items on show
 * with the records in the window's models. The fixture loads a simulated machine's configuration
 * into a controller and hands it, with the window's root and globals, to the handlers through one
 * shared context. A click goes through the item tree to a handler, the refresh carries controller
 * state to the screen state, and the test reads the result back by object name or QML id. QML
 * timers and animations run on a clock moved by hand, so a change must be waited for with the
 * fixture's wait helper before it is measured.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <cmath>

#include "ajustes/documentos.h"
#include "apoio_ajustes.h"
#include "app/janela/apoio.h"
#include "app/janela/janela_principal.h"
#include "app/main/previa_widget.h"
#include "app/tratadores/apoio.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/escolha.h"
#include "app/vinculo/tratadores.h"
#include "config/configuracao.h"

namespace {

using app::janela::JanelaPrincipal;

// The settings page over the real window, wired to the real handlers and
// the refresh over a simulated machine, as start-up wires them.
class PaginaAjustes : public testing::Test {
 protected:
  // The window has to exist first, because the screen state below keeps pointers into it. The
  // context is filled before the three connect calls, so they find its entries set whether they
  // copy it or keep a reference. A failed ASSERT here ends the set-up and the test body is not
  // run.
  void SetUp() override {
    auto j = JanelaPrincipal::criar(motor);
    ASSERT_TRUE(j) << j.error();
    janela = std::move(*j);
    auto cfg = config::carregar(m.maquina().arquivos(), apoio::arquivo_config);
    // The last argument of montar is an empty callback, so nothing is refreshed through it; the
    // test asks for a refresh itself with passo().
    ctx.estado = std::make_shared<app::main::EstadoApp>(
        std::move(controlador::montar(m.sistema(), std::move(cfg), [] {}).controlador));
    ctx.tela = std::make_shared<app::main::CelulaTela>();
    {
      // The inner scope drops this handle before the refresh takes its own on the same cell.
      auto t = ctx.tela->emprestar_mut();
      t->raiz = &janela->raiz();
      t->aparencia = &janela->global_aparencia();
      t->armazem = janela->globais().armazem;
    }
    ctx.sistema = m.sistema();
    ctx.janela = &operacoes;
    ctx.notificador = ctx.estado->emprestar()->notificador;
    // Both handles live until atualizar_tela returns. The lambda captures the fixture, so it must
    // not be called after the fixture is gone.
    ctx.atualizar = std::make_shared<const std::function<void()>>([this] {
      auto c = ctx.estado->emprestar_mut();
      auto t = ctx.tela->emprestar_mut();
      app::main::atualizar_tela(*t, *c);
    });
    ctx.definir_ajuste = [](controlador::Controlador& c, const std::string& chave, const json::Valor& v) {
      ajustes::definir_ajuste(c, chave, v);
    };
    ctx.posicionar_popup = [this](double x, double y, double l, double a) {
      janela->globais().posicao_popup->definir(x, y, l, a);
    };
    // Adapts the page's entry type to the one the general selector takes. The vector arrives by
    // value, so its strings can be moved out.
    ctx.ajustes.preencher_seletor = [](app::main::EstadoTela& t, controlador::Controlador& c,
                                       std::vector<app::main::EntradaSeletor> entradas, const std::string& atual,
                                       bool icones) {
      std::vector<app::main::EntradaEscolha> e;
      for (auto& x : entradas) e.push_back({std::move(x.valor), std::move(x.texto)});
      app::main::preencher_seletor(t, c, std::move(e), atual, icones);
    };
    // The keys and the capture timer are shared with the fixture, so a test can act on the same
    // objects the handlers were given.
    ctx.ajustes.teclas = teclas;
    ctx.ajustes.temporizador_captura = captura;
    app::main::conectar_chamadas_atualizar(janela->raiz(), ctx);
    app::main::conectar_chamadas(janela->raiz(), ctx);
    app::main::conectar_chamadas_ajustes(janela->raiz(), ctx);
    // Shown after the wiring is complete. Opening on tab 0 means that the first case below, tab 1,
    // has to be reached by its click.
    ASSERT_TRUE(janela->mostrar());
    abrir(0, 0);
  }

  QQuickWindow& w() { return janela->janela(); }
  app::janela::Raiz& raiz() { return janela->raiz(); }
  controlador::Controlador& c() { return *ctx.estado->emprestar_mut(); }

  void passo() { (*ctx.atualizar)(); }
  // Shows the settings page on a tab and lets the selectors' ready delay pass.
  void abrir(int aba, int subaba) {
    // Tab and sub-tab are set before the page is switched, so page 4 comes up already on them; the
    // refresh then fills it before time passes.
    raiz().definir_aba_ajustes(aba);
    raiz().definir_subaba_letra(subaba);
    raiz().definir_pagina(4);
    passo();
    esperar();
  }
  // Pending events run first, so an animation or timer they start is already there when the clock
  // moves on by the same amount.
  void esperar(int ms = 80) {
    apoio::rodar_eventos(ms);
    relogio.avancar(ms);
  }

  // Looked up again on each call, since the item belongs to a Loader; null while the Loader is
  // absent or empty.
  QQuickItem* pagina() {
    auto* l = achar(w().contentItem(), "pagina_configuracoes", true);
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  // The first item below `i` named `nome` by id (ids) or object name.
  static QQuickItem* achar(QQuickItem* i, const QString& nome, bool por_id = false) {
    // Null in gives null out, so lookups can be chained without a check at each step.
    if (!i) return nullptr;
    if (por_id) {
      // An id is known only to the context its item was created in, so the item's own context is
      // asked, not the window's.
      if (QQmlContext* ctx = qmlContext(i); ctx && ctx->nameForObject(i) == nome) return i;
    } else if (i->objectName() == nome) {
      return i;
    }
    // Depth first, parent before children: with repeated names, the first in child order wins.
    for (QQuickItem* f : i->childItems())
      if (QQuickItem* r = achar(f, nome, por_id)) return r;
    return nullptr;
  }
  // Includes `i` itself when its name fits. Unlike achar, it needs a non-null item.
  static void todos(QQuickItem* i, const QString& prefixo, std::vector<QQuickItem*>& saida) {
    if (i->objectName().startsWith(prefixo)) saida.push_back(i);
    for (QQuickItem* f : i->childItems()) todos(f, prefixo, saida);
  }
  QQuickItem* linha(const QString& chave) { return achar(pagina(), "linha:" + chave); }
  // The instance a row's part Loader holds.
  QQuickItem* parte(QQuickItem* linha, const char* nome) {
    // Null both when the row has no such Loader and when the Loader holds nothing.
    QQuickItem* l = achar(linha, QString::fromLatin1(nome));
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  QPointF centro(QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)); }
  QPointF em(QQuickItem* i, double x, double y) { return i->mapToScene(QPointF(x, y)); }
  void clicar(QPointF p) {
    // The pointer hovers before it presses, as a real one would, so hover-dependent layers are in
    // place for the click.
    teste::pairar(w(), p);
    teste::clicar(w(), p);
    esperar(20);
  }
  double deslocamento() { return pagina()->property("deslocamento_rolagem").toDouble(); }
  // Text that does not parse comes back as JSON null instead of failing here.
  json::Valor documento(const std::string& nome) {
    return json::ler(m.ler(std::string(apoio::pasta_dados) + "\\" + nome)).value_or(nullptr);
  }
  void salvar(const QString& nome) {
    const QImage quadro = janela->capturar();
    // ASSERT leaves this helper only; the calling test goes on.
    ASSERT_FALSE(quadro.isNull());
    quadro.save(QDir::temp().filePath(nome));
  }

  // The order of these members matters, as they are destroyed in reverse: the context goes before
  // the window and the recorder it points to, the window before its QML engine, and the clock,
  // installed before the window was made, goes last.
  teste::RelogioAnimacao relogio;
  apoio::MaquinaTemporaria m;
  QQmlEngine motor;
  std::unique_ptr<JanelaPrincipal> janela;
  apoio::JanelaGravadora operacoes;
  app::main::ContextoUi ctx;
  std::shared_ptr<plataforma::simulada::EstadoTeclasSimulado> teclas =
      std::make_shared<plataforma::simulada::EstadoTeclasSimulado>();
  std::shared_ptr<apoio::TemporizadorFalso> captura = std::make_shared<apoio::TemporizadorFalso>();
};

// Every tab and sub-tab, chosen by clicking the bars: the column shows one
// block per section, each block and row has its height, and each row shows
// the parts its record calls for.
TEST_F(PaginaAjustes, CadaAbaMostraSuasSecoes) {
  // The two numbers are what the root must hold after the clicks; `captura` serves both as trace
  // label and as picture name.
  struct Caso {
    const char* aba;      // tab label
    const char* subaba;   // sub-tab label, or nullptr
    int aba_ajustes, subaba_letra;
    bool previa_widget, previa_letra;
    const char* captura;
  };
  // The cases share one window and depend on their order: the sub-tab keeps its last value on
  // other tabs, so Áudio and Geral expect the 2 left by Letra.
  const Caso casos[] = {
      {"Aparência", nullptr, 1, 0, false, false, "pravex_ajustes_aparencia.png"},
      {"Lyrics", "Modo View", 3, 0, false, false, "pravex_ajustes_modo_view.png"},
      {"Lyrics", "Widget", 3, 1, true, false, "pravex_ajustes_widget.png"},
      {"Lyrics", "Letra", 3, 2, false, true, "pravex_ajustes_letra.png"},
      {"Áudio", nullptr, 4, 2, false, false, "pravex_ajustes_audio.png"},
      {"Geral", nullptr, 0, 2, false, false, "pravex_ajustes_geral.png"},
  };
  // Returns the option, not the text inside it: an option is a child of the bar with a direct
  // child showing the label. A bar held by a Loader is unwrapped first.
  const auto opcao = [&](const char* barra, const char* rotulo) -> QQuickItem* {
    QQuickItem* b = achar(pagina(), QString::fromLatin1(barra));
    if (!b) return nullptr;
    if (b->property("item").isValid()) b = b->property("item").value<QQuickItem*>();
    for (QQuickItem* f : b->childItems())
      for (QQuickItem* t : f->childItems())
        if (t->property("text").toString() == QString::fromUtf8(rotulo)) return f;
    return nullptr;
  };
  const double largura_conteudo = QQmlProperty::read(&w(), "largura_conteudo").toDouble();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.captura);
    QQuickItem* botao_aba = opcao("abas", caso.aba);
    ASSERT_TRUE(botao_aba);
    clicar(centro(botao_aba));
    // The sub-tab bar exists only on tab 3, so the tab must have been clicked before this lookup.
    if (caso.subaba) {
      QQuickItem* botao_subaba = opcao("subabas", caso.subaba);
      ASSERT_TRUE(botao_subaba);
      clicar(centro(botao_subaba));
    }
    esperar(250);
    EXPECT_EQ(raiz().aba_ajustes(), caso.aba_ajustes);
    EXPECT_EQ(raiz().subaba_letra(), caso.subaba_letra);

    QQuickItem* p = pagina();
    QQuickItem* abas = achar(p, "abas");
    EXPECT_DOUBLE_EQ(abas->width(), largura_conteudo);
    EXPECT_EQ(achar(p, "subabas")->property("item").value<QQuickItem*>() != nullptr, caso.aba_ajustes == 3);
    // The sub-tab bar pushes the column down by 51, from 151 to 202.
    EXPECT_EQ(achar(p, "coluna")->y(), caso.aba_ajustes == 3 ? 202 : 151);
    EXPECT_EQ(achar(p, "previa_widget")->property("item").value<QQuickItem*>() != nullptr, caso.previa_widget);
    EXPECT_EQ(achar(p, "previa_letra")->property("item").value<QQuickItem*>() != nullptr, caso.previa_letra);
    QQuickItem* nota = achar(p, "nota")->property("item").value<QQuickItem*>();
    EXPECT_EQ(nota != nullptr, !raiz().nota_ajustes().empty());
    if (nota) {
      EXPECT_DOUBLE_EQ(nota->width(), largura_conteudo - 40);
    }

    // Each section's record carries its rows as a nested model under the role "linhas";
    // roleNames() maps number to name, so key() looks the number up backwards.
    auto* secoes = QQmlProperty::read(&w(), "secoes_ajustes").value<QAbstractItemModel*>();
    ASSERT_TRUE(secoes);
    std::vector<QQuickItem*> linhas;
    todos(p, "linha:", linhas);
    size_t esperadas = 0;
    for (int s = 0; s < secoes->rowCount(); ++s) {
      auto* l = secoes->data(secoes->index(s, 0), secoes->roleNames().key("linhas")).value<QAbstractItemModel*>();
      esperadas += l ? static_cast<size_t>(l->rowCount()) : 0;
    }
    // Without this, an empty model and an empty page would agree at 0 rows.
    EXPECT_GT(esperadas, 0u);
    EXPECT_EQ(linhas.size(), esperadas);
    for (QQuickItem* l : linhas) {
      SCOPED_TRACE(l->objectName().toStdString());
      const QVariant registro = l->property("linha");
      const auto campo = [&](const char* nome) { return QQmlProperty::read(registro.value<QObject*>(), nome); };
      const int tipo = campo("tipo").toInt();
      const bool com_ajuda = !campo("ajuda").toString().isEmpty();
      const QQuickItem* ajuda = nullptr;
      // The help item has no name: it is the child that has a wrapMode and shows the record's help
      // text.
      for (QQuickItem* f : l->childItems())
        if (f->property("wrapMode").isValid() && f->property("text").toString() == campo("ajuda").toString())
          ajuda = f;
      // Help 33.6 high gives 33 + 43 = 76; help 16.8 high gives 59, raised to the minimum of 60.
      const double altura = com_ajuda ? std::max(std::floor(ajuda->implicitHeight()) + 43, 60.0) : 60;
      EXPECT_DOUBLE_EQ(l->height(), altura);
      EXPECT_DOUBLE_EQ(l->width(), largura_conteudo);
      EXPECT_EQ(achar(l, "divisoria", true)->property("item").value<QQuickItem*>() != nullptr,
                l->property("index").toInt() > 0);
      EXPECT_EQ(parte(l, "parte_restaurar") != nullptr, campo("alterado").toBool());
      // The type picks the control and at most one fits: type 2, for instance, must show none of
      // these five. The restore part above depends on the changed flag instead.
      EXPECT_EQ(parte(l, "parte_chave") != nullptr, tipo == 0 || tipo == 6);
      EXPECT_EQ(parte(l, "parte_escolha") != nullptr, tipo == 1);
      EXPECT_EQ(parte(l, "parte_deslizante") != nullptr, tipo == 3);
      EXPECT_EQ(parte(l, "parte_cores") != nullptr, tipo == 4 || tipo == 5);
      EXPECT_EQ(parte(l, "parte_dispositivo") != nullptr, tipo == 7);
      if (QQuickItem* e = parte(l, "parte_escolha")) {
        // The selector's right edge, in row coordinates, stays 16 short of the content width.
        EXPECT_DOUBLE_EQ(e->mapToItem(l, QPointF(e->width(), 0)).x(), largura_conteudo - 16);
        EXPECT_DOUBLE_EQ(e->height(), 34);
      }
    }
    // A failed EXPECT does not stop the case, so the picture is still saved to look at.
    salvar(QString::fromLatin1(caso.captura));
  }
}

}  // namespace
