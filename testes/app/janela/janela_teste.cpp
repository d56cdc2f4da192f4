/*
 * Drives the main window through its C++ face and checks what the markup makes of it. Each test in
 * the Janela fixture gets a newly created window, writes properties through raiz(), and reads the
 * effect back from bound values, from items looked up by id, or from a captured frame. Animations
 * and timers are stepped with relogio.avancar() instead of waiting, so the order of writes and
 * clock steps is part of each check. JanelaVisivel also shows the window and logs the root's
 * callbacks as text, which pointer tests compare after each click. The property, call and
 * appearance tables are macros, expanded here with local definitions to compare them with the live
 * window.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <cmath>

#include "apoio.h"
#include "app/janela/janela_principal.h"
#include "app/janela/raiz_gravadora.h"

namespace {

using app::janela::JanelaPrincipal;

class Janela : public testing::Test {
 protected:
  // A failed assertion here makes gtest skip the test body, so the tests use janela without a null
  // check.
  void SetUp() override {
    auto j = JanelaPrincipal::criar(motor);
    ASSERT_TRUE(j) << j.error();
    janela = std::move(*j);
  }
  QQuickWindow& w() { return janela->janela(); }
  app::janela::Raiz& raiz() { return janela->raiz(); }
  // The instance a condition holds (a Loader's item), or nullptr.
  QQuickItem* instancia(const char* condicao) {
    // A Loader's item is null while it is inactive, so nullptr from a Loader that was found means
    // the condition is false. An id that is not found also gives nullptr but records a failure, so
    // a misspelt name cannot pass as a false condition.
    if (QQuickItem* l = achar(w().contentItem(), QLatin1String(condicao)))
      return l->property("item").value<QQuickItem*>();
    ADD_FAILURE() << "sem a condição " << condicao;
    return nullptr;
  }
  static QQuickItem* achar(QQuickItem* i, QLatin1String id) { return teste::achar(i, id); }
  void salvar(const char* nome) { teste::salvar_quadro(janela->capturar(), nome); }

  // Members are destroyed in reverse order: the window first, then the engine it was created with,
  // then the clock. Keep this order, or the window would outlive its engine.
  teste::RelogioAnimacao relogio;
  QQmlEngine motor;
  std::unique_ptr<JanelaPrincipal> janela;
};

TEST_F(Janela, CarregaEDesenhaUmQuadro) {
  EXPECT_EQ(w().title(), QStringLiteral("PRAVEX"));
  EXPECT_EQ(w().width(), 1040);
  EXPECT_EQ(w().height(), 684);
  EXPECT_EQ(w().minimumSize(), QSize(640, 400));
  EXPECT_TRUE(w().flags() & Qt::FramelessWindowHint);
  // Creating the window does not show it; that takes mostrar().
  EXPECT_FALSE(w().isVisible());
  ASSERT_TRUE(janela->mostrar());
  ASSERT_TRUE(janela->mostrar());  // again on a visible window: harmless
  const QImage quadro = janela->capturar();
  ASSERT_FALSE(quadro.isNull());
  // The frame is measured in device pixels: 1040 x 684 at ratio 1, 2080 x 1368 at ratio 2.
  EXPECT_EQ(quadro.size(), QSize(1040, 684) * w().devicePixelRatio());
  salvar("pravex_janela_1040x684.png");
}

// A text that names no family (the settings rows' labels and help) is in
// Inter: the same family and the same measure as one that names it.
TEST_F(Janela, TextoSemFamiliaEmInter) {
  QQmlComponent componente(&motor);
  componente.setData(
      "import QtQuick\n"
      "Item {\n"
      "  property Text sem: Text { text: 'Abre minimizado, perto do relógio, quando você liga o PC.' }\n"
      "  property Text com: Text { font.family: 'Inter'; text: sem.text }\n"
      "}\n",
      QUrl());
  std::unique_ptr<QObject> raiz_teste(componente.create());
  ASSERT_TRUE(raiz_teste) << componente.errorString().toStdString();
  auto* sem = raiz_teste->property("sem").value<QQuickItem*>();
  auto* com = raiz_teste->property("com").value<QQuickItem*>();
  ASSERT_TRUE(sem && com);
  EXPECT_EQ(sem->property("font").value<QFont>().family(), QStringLiteral("Inter"));
  // The second text binds to the first one's string, so equal natural widths mean that both were
  // measured with the same font.
  EXPECT_DOUBLE_EQ(sem->implicitWidth(), com->implicitWidth());
}

// ---- the one table against the markup

QMetaType::Type tipo_qt(const char* tipo) {
  // The std::string makes == compare characters; on two const char* it would compare addresses. A
  // word not listed below falls through to QVariant, so a new scalar type in the table needs its
  // own line here.
  const std::string t = tipo;
  if (t == "inteiro" || t == "duracao") return QMetaType::Int;
  if (t == "comprimento" || t == "real") return QMetaType::Double;
  if (t == "logico") return QMetaType::Bool;
  if (t == "texto" || t == "imagem") return QMetaType::QString;
  if (t == "cor") return QMetaType::QColor;
  return QMetaType::QVariant;  // models, lists, structures
}

TEST_F(Janela, TabelaCasaComAMarcacao) {
  const QMetaObject* meta = w().metaObject();
  struct Linha {
    const char* tipo;
    const char* nome;
    bool escrita;
  };
  // The macro calls E for properties the program may write and L for the others; # turns the type
  // and name into strings, so each table entry becomes one Linha.
  const Linha propriedades[] = {
#define E(tipo, nome) {#tipo, #nome, true},
#define L(tipo, nome) {#tipo, #nome, false},
      PRAVEX_PROPRIEDADES_RAIZ(E, L)
#undef E
#undef L
  };
  for (const auto& p : propriedades) {
    const int i = meta->indexOfProperty(p.nome);
    ASSERT_GE(i, 0) << p.nome;
    const QMetaProperty mp = meta->property(i);
    EXPECT_EQ(mp.metaType().id(), tipo_qt(p.tipo)) << p.nome;
    // Only the E entries are checked for write access. An L entry that the markup leaves writable
    // still passes.
    if (p.escrita) {
      EXPECT_TRUE(mp.isWritable()) << p.nome;
    }
  }
  struct Chamada {
    const char* nome;
    int argumentos;
  };
  // The same trick for the calls: C0 to C3 differ only in how many arguments they take, and that
  // number is what gets stored.
  const Chamada chamadas[] = {
#define C0(nome) {#nome, 0},
#define C1(nome, a) {#nome, 1},
#define C2(nome, a, b) {#nome, 2},
#define C3(nome, a, b, c) {#nome, 3},
      PRAVEX_CHAMADAS_RAIZ(C0, C1, C2, C3)
#undef C0
#undef C1
#undef C2
#undef C3
  };
  // Pins the size of the table, so adding or removing a call means changing this number too.
  EXPECT_EQ(std::size(chamadas), 52u);
  for (const auto& c : chamadas) {
    bool achou = false;
    // Starting at methodOffset() leaves out inherited methods, so a signal of the same name in a
    // base class such as QQuickWindow cannot satisfy an entry.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
      const QMetaMethod m = meta->method(i);
      if (m.methodType() == QMetaMethod::Signal && m.name() == c.nome) {
        achou = true;
        EXPECT_EQ(m.parameterCount(), c.argumentos) << c.nome;
      }
    }
    EXPECT_TRUE(achou) << c.nome;
  }
}

// ---- bound values

TEST_F(Janela, ValoresVinculados) {
  // The page height is the window's less the 44 px title bar: 684 - 44 = 640, and 600 - 44 = 556
  // after the resize below.
  EXPECT_EQ(raiz().altura_pagina(), 640);
  // Content width is window less menu less 64: 756 here, 616 once the window is 900 wide, and 764
  // with the menu at 72.
  EXPECT_EQ(raiz().largura_conteudo(), 1040 - 220 - 64);
  w().resize(900, 600);
  EXPECT_EQ(raiz().altura_pagina(), 556);
  EXPECT_EQ(raiz().largura_conteudo(), 900 - 220 - 64);
  raiz().definir_largura_menu(72);
  EXPECT_EQ(raiz().largura_conteudo(), 900 - 72 - 64);
  // The title's width depends on font metrics, so it has only a lower bound here, and the next
  // check reads it back instead of fixing a number.
  EXPECT_GT(raiz().largura_titulo(), 20);
  EXPECT_DOUBLE_EQ(raiz().x_apos_titulo(), 72 + 32 + raiz().largura_titulo() + 8);

  // Pages 0 to 3 have their own titles. The last title is the fallback: 4, the unused 7 and the
  // negative -1 all get it.
  struct {
    int pagina;
    const char* titulo;
  } titulos[] = {{0, "Início"},        {1, "Aplicativos"},   {2, "Microfone"},     {3, "Equalizador"},
                 {4, "Configurações"}, {7, "Configurações"}, {-1, "Configurações"}};
  for (const auto& t : titulos) {
    raiz().definir_pagina(t.pagina);
    EXPECT_EQ(raiz().titulo_pagina(), t.titulo) << t.pagina;
  }
}

TEST_F(Janela, IndicadorAnimaAteAPagina) {
  // The indicator rests at 54 * page + 88: 88 for page 0, 250 for page 3, 466 for page 7.
  EXPECT_EQ(raiz().posicao_indicador(), 88);
  raiz().definir_pagina(3);
  relogio.avancar(100);
  // Read in mid-flight between 88 and 250; the linear midpoint is 169.
  const double meio = raiz().posicao_indicador();
  EXPECT_GT(meio, 88);
  EXPECT_LT(meio, 3 * 54 + 88);
  // Ease-out: past the linear midpoint at half the time.
  EXPECT_GT(meio, 88 + (3 * 54) / 2.0);
  // 220 ms have now passed since the change and the animation is over, so the value must be exact.
  relogio.avancar(120);
  EXPECT_EQ(raiz().posicao_indicador(), 3 * 54 + 88);
  raiz().definir_pagina(7);  // no page, but the indicator still follows
  relogio.avancar(250);
  EXPECT_EQ(raiz().posicao_indicador(), 7 * 54 + 88);
}

TEST_F(Janela, VeuDepoisDeTrocarDePagina) {
  EXPECT_EQ(raiz().nivel_veu(), 0);
  EXPECT_EQ(instancia("veu"), nullptr);
  raiz().definir_pagina(2);
  // The level jumps to 0.3 as part of the page change itself, before the clock moves.
  EXPECT_DOUBLE_EQ(raiz().nivel_veu(), 0.3);
  EXPECT_TRUE(raiz().passo_veu_ativo());
  QQuickItem* veu = instancia("veu");
  ASSERT_NE(veu, nullptr);
  EXPECT_DOUBLE_EQ(veu->opacity(), 0.3);
  // Over the page area only: the sidebar and the title bar never flash.
  QQuickItem* area = achar(w().contentItem(), QLatin1String("veu"));
  // These are the Loader's own bounds, not the item's: 820 x 640 at (220, 44).
  EXPECT_EQ(area->x(), 220);
  EXPECT_EQ(area->y(), 44);
  EXPECT_EQ(area->width(), 1040 - 220);
  EXPECT_EQ(area->height(), 684 - 44);
  // One value per 32 ms step, starting from 0.3, so the veil is gone after four steps, or 128 ms.
  const double passos[] = {0.2, 0.1, 0.05, 0};
  for (double p : passos) {
    relogio.avancar(32);
    // Compared with a tolerance because decimal steps such as 0.3 - 0.1 are not exact in binary.
    EXPECT_NEAR(raiz().nivel_veu(), p, 1e-9);
  }
  EXPECT_FALSE(raiz().passo_veu_ativo());
  EXPECT_EQ(instancia("veu"), nullptr);
  // More time after the last step must not push the level below 0.
  relogio.avancar(200);
  EXPECT_EQ(raiz().nivel_veu(), 0);

  // The same page again: no flash.
  raiz().definir_pagina(2);
  EXPECT_EQ(raiz().nivel_veu(), 0);
  EXPECT_EQ(instancia("veu"), nullptr);

  // Two changes within 128 ms restart at 0.3.
  raiz().definir_pagina(0);
  // 70 ms covers two 32 ms steps, so the veil is still fading when the next change arrives.
  relogio.avancar(70);
  EXPECT_LT(raiz().nivel_veu(), 0.3);
  raiz().definir_pagina(1);
  EXPECT_DOUBLE_EQ(raiz().nivel_veu(), 0.3);
}

// ---- conditions

TEST_F(Janela, SeloDeNotificacoes) {
  // 9 is the last count shown as it is and 10 the first to become "9+". Zero and negative counts
  // give no badge.
  struct {
    int nao_lidas;
    const char* texto;  // nullptr: no badge
  } casos[] = {{0, nullptr}, {1, "1"}, {9, "9"}, {10, "9+"}, {57, "9+"}, {-4, nullptr}};
  for (const auto& c : casos) {
    raiz().definir_notificacoes_nao_lidas(c.nao_lidas);
    QQuickItem* selo = instancia("selo_notificacoes");
    if (!c.texto) {
      EXPECT_EQ(selo, nullptr) << c.nao_lidas;
      continue;
    }
    ASSERT_NE(selo, nullptr) << c.nao_lidas;
    // findChildren walks the whole subtree, and the check reads the first item found. Another item
    // placed ahead of the text in the badge's markup would break it.
    const auto textos = selo->findChildren<QQuickItem*>();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_EQ(textos.first()->property("text").toString(), QString::fromUtf8(c.texto));
  }
}

TEST_F(Janela, CondicaoQueVoltaCriaInstanciaNova) {
  raiz().definir_notificacoes_nao_lidas(3);
  QQuickItem* primeira = instancia("selo_notificacoes");
  ASSERT_NE(primeira, nullptr);
  // Setting an undeclared name adds a dynamic property to this one object, so a newly built badge
  // lacks it. Comparing addresses would prove less, since a new object may reuse the old one's
  // memory.
  primeira->setProperty("marca_do_teste", true);
  // QPointer turns null when the object is destroyed, which shows that the old badge is really
  // gone and not just detached.
  QPointer<QQuickItem> vigia(primeira);
  raiz().definir_notificacoes_nao_lidas(4);  // condition stays true: same instance
  EXPECT_EQ(instancia("selo_notificacoes"), primeira);
  raiz().definir_notificacoes_nao_lidas(0);
  // The Loader lets go of its item through deleteLater(). No event loop runs here, so the pending
  // deletion has to be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(vigia.isNull());
  raiz().definir_notificacoes_nao_lidas(5);
  QQuickItem* nova = instancia("selo_notificacoes");
  ASSERT_NE(nova, nullptr);
  EXPECT_FALSE(nova->property("marca_do_teste").isValid());
}

TEST_F(Janela, MenuEstreitoEscondeMarcaStatusEVersao) {
  for (const char* c : {"marca", "linha_status", "linha_versao"}) EXPECT_NE(instancia(c), nullptr) << c;
  // The limit is 100 and belongs to the wide side: 99.9 hides the three items, 100 brings them
  // back.
  raiz().definir_largura_menu(99.9);
  for (const char* c : {"marca", "linha_status", "linha_versao"}) EXPECT_EQ(instancia(c), nullptr) << c;
  raiz().definir_largura_menu(100);
  for (const char* c : {"marca", "linha_status", "linha_versao"}) EXPECT_NE(instancia(c), nullptr) << c;
}

TEST_F(Janela, TemaPadraoTrocaArteEFundoLiso) {
  EXPECT_NE(instancia("arte_fundo"), nullptr);
  EXPECT_EQ(instancia("fundo_liso"), nullptr);
  // The two backgrounds have opposite conditions, so this one write must swap them with no clock
  // step between.
  janela->global_aparencia().definir_tema_padrao(false);
  EXPECT_EQ(instancia("arte_fundo"), nullptr);
  EXPECT_NE(instancia("fundo_liso"), nullptr);
}

TEST_F(Janela, PaginasUmaDeCadaVez) {
  // The page host holds one condition per page; a page that is built has an
  // instance exactly while `pagina` selects it, the others none yet.
  struct Pagina {
    const char* condicao;
    int indice;
    bool construida;
  };
  const Pagina paginas[] = {{"pagina_inicio", 0, true},
                            {"pagina_aplicativos", 1, true},
                            {"pagina_microfone", 2, true},
                            {"pagina_equalizador", 3, true},
                            {"pagina_configuracoes", 4, true}};
  // 9 selects no page, so all five Loaders must be empty.
  for (int p : {0, 1, 2, 3, 4, 9}) {
    raiz().definir_pagina(p);
    for (const auto& pg : paginas)
      EXPECT_EQ(instancia(pg.condicao) != nullptr, pg.construida && pg.indice == p) << pg.condicao << " " << p;
  }
}

// ---- pointer actions

class JanelaVisivel : public Janela {
 protected:
  void SetUp() override {
    Janela::SetUp();
    ASSERT_TRUE(janela->mostrar());
    // The inner lambda keeps only the pointer to the name, so contar must be given string
    // literals, which live as long as the program.
    auto contar = [this](const char* nome) { return [this, nome] { chamadas.push_back(nome); }; };
    raiz().ao_abrir_notificacoes(contar("abrir_notificacoes"));
    raiz().ao_fechar_notificacoes(contar("fechar_notificacoes"));
    raiz().ao_pressionar_titulo(contar("pressionar_titulo"));
    raiz().ao_minimizar(contar("minimizar"));
    raiz().ao_maximizar(contar("maximizar"));
    raiz().ao_fechar_janela(contar("fechar_janela"));
    raiz().ao_restaurar_tamanho(contar("restaurar_tamanho"));
    raiz().ao_trocar_tema(contar("trocar_tema"));
    raiz().ao_sair(contar("sair"));
    // Callbacks with an argument log it after the name, so a test can tell "navegar 0" from
    // "navegar 4".
    raiz().ao_navegar([this](int i) { chamadas.push_back("navegar " + std::to_string(i)); });
    raiz().ao_arrastar_borda([this](int c) { chamadas.push_back("arrastar_borda " + std::to_string(c)); });
  }
  std::vector<std::string> chamadas;
};

TEST_F(JanelaVisivel, CliquesNoCromado) {
  const double lw = 1040;
  // Menu rows start at y 104 and are 54 apart, with +23 aiming at the middle: row 4 is hit at 104
  // + 216 + 23 = 343. The title-bar buttons are measured from the right edge, so closing is hit at
  // x 1040 - 46 + 23 = 1017.
  struct {
    QPointF ponto;
    const char* chamada;  // nullptr: nothing
  } casos[] = {
      {{110, 104 + 23}, "navegar 0"},
      {{110, 104 + 54 * 4 + 23}, "navegar 4"},
      {{lw - 261 + 18, 22}, "abrir_notificacoes"},
      {{lw - 225 + 18, 22}, "trocar_tema"},
      {{lw - 189 + 18, 22}, "restaurar_tamanho"},
      {{lw - 138 + 23, 21}, "minimizar"},
      {{lw - 92 + 23, 21}, "maximizar"},
      {{lw - 46 + 23, 21}, "fechar_janela"},
      {{30, 684 - 52}, "sair"},
      {{400, 20}, "pressionar_titulo"},       // title-bar drag area
      {{lw - 147, 20}, "pressionar_titulo"},  // between the buttons: the drag strip
      {{44, 44}, "pressionar_titulo"},        // on the logo
      {{600, 120}, "pressionar_titulo"},      // drag strip below the title bar
      {{600, 300}, nullptr},                  // the empty page area
  };
  for (const auto& c : casos) {
    chamadas.clear();
    teste::clicar(w(), c.ponto);
    // Comparing the whole list also catches a click that reports twice or reaches a second item
    // underneath.
    if (c.chamada)
      EXPECT_EQ(chamadas, std::vector<std::string>{c.chamada}) << c.ponto.x() << "," << c.ponto.y();
    else
      EXPECT_TRUE(chamadas.empty()) << c.ponto.x() << "," << c.ponto.y();
  }
  // Navigation only reports: the page changes when the handler says so.
  EXPECT_EQ(raiz().pagina(), 0);
  // A right press on a press-to-move area does nothing.
  chamadas.clear();
  teste::clicar(w(), {400, 20}, Qt::RightButton);
  EXPECT_TRUE(chamadas.empty());
}

TEST_F(JanelaVisivel, SeloEFundoDeNotificacoes) {
  raiz().definir_notificacoes_nao_lidas(2);
  // At x 808, y 17, on the badge: the click must still open the notifications, and only once.
  teste::clicar(w(), {1040 - 238 + 6, 17});
  EXPECT_EQ(chamadas, std::vector<std::string>{"abrir_notificacoes"});
  chamadas.clear();
  // With the panel closed, the same two points give nothing and "navegar 0". The handler only
  // logs, so the panel stays open and the second click meets the backdrop again.
  raiz().definir_notificacoes_abertas(true);
  teste::clicar(w(), {600, 300});
  teste::clicar(w(), {110, 104 + 23});  // over the sidebar too: the backdrop is on top
  EXPECT_EQ(chamadas, (std::vector<std::string>{"fechar_notificacoes", "fechar_notificacoes"}));
}

TEST_F(JanelaVisivel, BordasDeRedimensionar) {
  const double lw = 1040, h = 684;
  // Each point lies 2 px inside the window. At the corners two sides meet and the corner's code
  // must win: (2, 2) gives 13, not 10 or 12.
  struct {
    QPointF ponto;
    int codigo;
  } casos[] = {{{2, 300}, 10},    {{lw - 2, 300}, 11}, {{500, 2}, 12},   {{2, 2}, 13},
               {{lw - 2, 2}, 14}, {{500, h - 2}, 15},  {{2, h - 2}, 16}, {{lw - 2, h - 2}, 17}};
  for (const auto& c : casos) {
    chamadas.clear();
    teste::clicar(w(), c.ponto);
    EXPECT_EQ(chamadas, std::vector<std::string>{"arrastar_borda " + std::to_string(c.codigo)}) << c.codigo;
  }
  // Maximised: no edges, and the maximise button shows the restore glyph.
  QQuickItem* maximizar = achar(w().contentItem(), QLatin1String("botao_maximizar"));
  ASSERT_NE(maximizar, nullptr);
  EXPECT_EQ(maximizar->property("glifo").toString(), QString(QChar(0xE922)));
  raiz().definir_maximizada(true);
  EXPECT_EQ(maximizar->property("glifo").toString(), QString(QChar(0xE923)));
  EXPECT_EQ(instancia("bordas_redimensionar"), nullptr);
  chamadas.clear();
  teste::clicar(w(), {2, 300});
  // With the edges gone the point may belong to a drag strip or to nothing; what must not appear
  // is "arrastar_borda".
  EXPECT_TRUE(chamadas.empty() || chamadas == std::vector<std::string>{"pressionar_titulo"});
  raiz().definir_maximizada(false);
  EXPECT_NE(instancia("bordas_redimensionar"), nullptr);
  EXPECT_EQ(maximizar->property("glifo").toString(), QString(QChar(0xE922)));
  // Only the eight codes map to edges.
  EXPECT_FALSE(janela->iniciar_redimensionamento(9));
  EXPECT_FALSE(janela->iniciar_redimensionamento(18));
}

TEST_F(JanelaVisivel, ChamadasDoProgramaEHandlersAusentes) {
  std::vector<std::pair<std::string, std::string>> ajustes;
  raiz().ao_alterar_ajuste([&](std::string c, std::string v) { ajustes.emplace_back(c, v); });
  // A change announced by the program must reach the handler set with ao_alterar_ajuste, key first
  // and value second.
  janela->chamar_ajuste_mudou("tema", "claro");
  EXPECT_EQ(ajustes, (std::vector<std::pair<std::string, std::string>>{{"tema", "claro"}}));
  // A callback with no handler does nothing.
  raiz().girar_knob_microfone({3, 4});
  // No assertion follows these two calls; a crash or an exception would be the failure.
  raiz().escolher_item(100, "x");
}

// ---- zoom and globals

TEST_F(Janela, ZoomEscalaOConteudo) {
  // At zoom 0.5 the 1040 x 684 window holds 2080 x 1368 logical units. The menu's 220 and the
  // title bar's 44 are logical too, so they are subtracted unscaled: 1796 wide and 1324 high.
  janela->definir_zoom(0.5);
  EXPECT_DOUBLE_EQ(raiz().largura_conteudo(), 2080 - 220 - 64);
  EXPECT_DOUBLE_EQ(raiz().altura_pagina(), 1368 - 44);
  EXPECT_DOUBLE_EQ(janela->fator_escala(), w().devicePixelRatio() * 0.5);
  // Minimum sizes are given in logical units and reach the window multiplied by the zoom: 1280 *
  // 0.5 = 640 and 800 * 0.5 = 400.
  raiz().definir_largura_minima(640 / 0.5);
  raiz().definir_altura_minima(400 / 0.5);
  EXPECT_EQ(w().minimumSize(), QSize(640, 400));
}

TEST(GlobaisJanela, AparenciaPorJanela) {
  QQmlEngine motor;
  auto a = JanelaPrincipal::criar(motor);
  // Both windows share one engine, so the checks at the end show that appearance belongs to the
  // window and not to the engine.
  auto b = JanelaPrincipal::criar(motor);
  ASSERT_TRUE(a && b);
  auto& ap = (*a)->global_aparencia();
  EXPECT_TRUE(ap.tema_padrao());
  EXPECT_FALSE(ap.tema_claro());
  EXPECT_FALSE(ap.estilo_deslizante());
  EXPECT_EQ(ap.cor_texto(), (ui::Cor{0xec, 0xec, 0xf4, 0xff}));
  EXPECT_EQ(ap.cor_menu_destaque(), (ui::Cor{0xbe, 0xb4, 0xff, 0x13}));
  EXPECT_EQ(ap.cor_chave_borda_bolinha(), (ui::Cor{0, 0, 0, 0}));
  EXPECT_EQ(ap.imagem_tocar(), nullptr);
  int cores = 0, imagens = 0, flags = 0;
// Each macro ignores its arguments and only counts, so expanding the table yields the number of
// flags, colours and pictures.
#define F(n, p) ++flags;
#define C(n, p) ++cores;
#define I(n) ++imagens;
  PRAVEX_APARENCIA(F, C, I)
#undef F
#undef C
#undef I
  EXPECT_EQ(flags, 4);
  EXPECT_EQ(cores, 51);
  EXPECT_EQ(imagens, 13);

  ap.definir_tema_padrao(false);
  ap.definir_cor_texto({1, 2, 3, 4});
  EXPECT_FALSE(ap.tema_padrao());
  EXPECT_TRUE((*b)->global_aparencia().tema_padrao());
  EXPECT_EQ((*b)->global_aparencia().cor_texto(), (ui::Cor{0xec, 0xec, 0xf4, 0xff}));
}

// ---- the recording stand-in follows the same table

TEST(RaizGravadora, RegistraEscritasEChamadas) {
  // Needs neither engine nor window, yet starts from the same menu width of 220 as the real root.
  app::janela::RaizGravadora r;
  EXPECT_EQ(r.largura_menu(), 220);
  EXPECT_EQ(r.tipo_escolha(), -1);
  EXPECT_EQ(r.status_controle(), "Procurando o controle…");
  r.definir_pagina(2);
  r.definir_versao("3.0.7 beta");
  // Writes are logged by property name in the order they were made; the reads above leave no
  // entry.
  EXPECT_EQ(r.escritas, (std::vector<std::string>{"pagina", "versao"}));
  int recebido = -1;
  EXPECT_FALSE(r.tem_tratador_navegar());
  r.navegar(1);  // no handler: nothing
  r.ao_navegar([&](int p) { recebido = p; });
  r.navegar(3);
  EXPECT_EQ(recebido, 3);
}

// ---- screenshots, looked at by the developer

ImagemRgba pilula(int largura, int altura, int margem) {
  // A stand-in for the theme's pill picture: a filled rounded bar in the box.
  ImagemRgba img;
  // The margin is added on both sides: a 188 x 46 bar with margin 16 gives a 220 x 78 picture.
  img.largura = static_cast<uint32_t>(largura + 2 * margem);
  img.altura = static_cast<uint32_t>(altura + 2 * margem);
  img.pixels.assign(static_cast<size_t>(img.largura) * img.altura * 4, 0);
  for (uint32_t y = 0; y < img.altura; ++y)
    for (uint32_t x = 0; x < img.largura; ++x) {
      // The far edges are exclusive: with margin 16 and width 188, x runs from 16 to 203.
      const bool dentro = x >= uint32_t(margem) && x < uint32_t(margem + largura) && y >= uint32_t(margem) &&
                          y < uint32_t(margem + altura);
      // Four bytes per pixel, row by row: in a picture 220 wide, pixel (1, 1) starts at byte (220
      // + 1) * 4 = 884.
      uint8_t* p = &img.pixels[(y * img.largura + x) * 4];
      p[0] = 0x8c, p[1] = 0x6b, p[2] = 0xff, p[3] = dentro ? 0x40 : 0x08;
    }
  return img;
}

TEST_F(Janela, CapturasLargaEEstreita) {
  ASSERT_TRUE(janela->mostrar());
  raiz().definir_imagem_tema(std::make_shared<ImagemRgba>(pilula(188, 46, 16)));
  raiz().definir_notificacoes_nao_lidas(12);
  raiz().definir_controle_conectado(true);
  raiz().definir_status_controle("PRAVEX DUO conectado");
  raiz().definir_versao("3.0.7 beta");
  raiz().definir_pagina(2);
  // 300 ms outlasts both the 128 ms veil and the indicator's move, so the picture shows the
  // settled page.
  relogio.avancar(300);
  salvar("pravex_janela_larga.png");

  raiz().definir_largura_menu(72);
  raiz().definir_imagem_tema(std::make_shared<ImagemRgba>(pilula(48, 46, 16)));
  raiz().definir_maximizada(true);
  relogio.avancar(50);
  salvar("pravex_janela_estreita.png");

  janela->global_aparencia().definir_tema_padrao(false);
  relogio.avancar(50);
  salvar("pravex_janela_sem_tema.png");
}

}  // namespace
