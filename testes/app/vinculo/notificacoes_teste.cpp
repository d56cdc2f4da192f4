/*
 * Checks the notifications from the bottom up: wrapping text to a pixel width, stacking entries
 * into positions, wording an alert's age, working out the local offset, and finally opening,
 * closing and clearing the panel. The first parts call plain functions with loaded fonts or a
 * virtual clock. The panel tests put alerts in the controller, call the root's handlers and read
 * the rows back from the model. Some effects arrive late: the unread count needs a refresh, and
 * clearing closes the panel once the event loop runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/vinculo/atualizar.h"
#include "app/vinculo/notificacoes.h"
#include "nucleo/controlador/alertas.h"
#include "nucleo/controlador/tempo.h"
#include "plataforma/simulada/relogio_virtual.h"
#include "testes/app/vinculo/apoio_tela.h"

namespace {

using app::vinculo::ItemNotificacao;

// 100-ns ticks since 1601 of a second since 1970.
int64_t ticks(int64_t segundos) { return (segundos + 11'644'473'600) * 10'000'000; }

// The fonts are loaded once for the suite and shared by its tests, which only read them. Weight
// 600 is used for titles and 400 for messages.
class Fontes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maquina_ = new apoio::MaquinaTemporaria;
    cache_ = new letra::CacheFontes(maquina_->sistema());
    titulo_ = notificacoes::carregar_fonte_inter(*cache_, 600);
    texto_ = notificacoes::carregar_fonte_inter(*cache_, 400);
  }
  static void TearDownTestSuite() {
    // Released in the reverse of the order they were made: fonts, then the cache that loaded them,
    // then the machine the cache reads from.
    titulo_.reset();
    texto_.reset();
    delete cache_;
    delete maquina_;
  }
  static inline apoio::MaquinaTemporaria* maquina_ = nullptr;
  static inline letra::CacheFontes* cache_ = nullptr;
  static inline letra::Fonte titulo_, texto_;
};

TEST_F(Fontes, QuebraDeLinhas) {
  ASSERT_TRUE(titulo_ && texto_);
  using V = std::vector<std::string>;
  const auto q = [&](std::string_view s) { return notificacoes::quebrar_linhas(s, *texto_, 13, 340); };
  // Empty text still gives one empty line, a final newline adds one, and "\r\n" counts as a single
  // break.
  EXPECT_EQ(q(""), V{""});
  EXPECT_EQ(q("a\r\nb"), (V{"a", "b"}));
  EXPECT_EQ(q("fim\n"), (V{"fim", ""}));
  EXPECT_EQ(q("um  dois"), V{"um  dois"});  // two blanks: an empty word between

  // Words go to the next line when the line is full; every line fits.
  const std::string longo(60, 'x');
  const auto linhas = q("palavra " + longo + " " + longo);
  // At least three, not exactly three: a run of 60 letters may itself be split if it is wider than
  // 340 px.
  ASSERT_GE(linhas.size(), 3u);
  EXPECT_EQ(linhas[0], "palavra");
  for (const auto& l : linhas) EXPECT_TRUE(notificacoes::texto_cabe(l, *texto_, 13, 340)) << l;

  // One word wider than the title's width: broken between characters.
  const std::string palavra(80, 'W');
  const auto partes = notificacoes::quebrar_linhas(palavra, *titulo_, 15, 270);
  ASSERT_GE(partes.size(), 3u);
  std::string junto;
  for (const auto& p : partes) {
    EXPECT_TRUE(notificacoes::texto_cabe(p, *titulo_, 15, 270)) << p;
    junto += p;
  }
  // Nothing is lost and no hyphen is added at the breaks. The next check shows the first part is
  // full: one more W would not fit.
  EXPECT_EQ(junto, palavra);
  EXPECT_FALSE(notificacoes::texto_cabe(partes[0] + "W", *titulo_, 15, 270));
}

TEST_F(Fontes, PosicoesDeUmaEntradaComAcao) {
  controlador::Alerta a;
  a.titulo = "Título";
  a.texto = "linha um\nlinha dois";
  a.acao = "eq";
  a.tipo = "alerta";
  const auto p = app::vinculo::montar_notificacoes({a}, 0, 0, *titulo_, *texto_);
  ASSERT_EQ(p.itens.size(), 1u);
  const auto& i = p.itens[0];
  // From the text at 99, two lines of 18 px end at 135. The action starts 8 px lower at 143 and
  // the entry ends at 175, with 12 px below it for a height of 187.
  EXPECT_FLOAT_EQ(i.y_topo, 60);
  EXPECT_FLOAT_EQ(i.y_texto, 99);
  EXPECT_FLOAT_EQ(i.y_acao, 143);
  EXPECT_FLOAT_EQ(i.y_fim, 175);
  EXPECT_DOUBLE_EQ(p.altura, 187);
  EXPECT_EQ(i.id_acao, "eq");
  EXPECT_EQ(i.rotulo_acao, "Abrir  ›");
  EXPECT_EQ(i.tipo_alerta, "alerta");
  EXPECT_EQ(i.linhas_texto->linhas(), (std::vector<std::string>{"linha um", "linha dois"}));

  a.acao.reset();
  // The same alert twice, now without an action: the first ends at 149 and the second starts 4 px
  // later, at 153.
  const auto sem = app::vinculo::montar_notificacoes({a, a}, 0, 0, *titulo_, *texto_);
  EXPECT_EQ(sem.itens[0].rotulo_acao, "");
  EXPECT_FLOAT_EQ(sem.itens[0].y_fim, 149);  // 135 + 14
  EXPECT_FLOAT_EQ(sem.itens[1].y_topo, 153);
  EXPECT_DOUBLE_EQ(app::vinculo::montar_notificacoes({}, 0, 0, *titulo_, *texto_).altura, 138);
}

TEST(TextoQuando, Faixas) {
  const double agora = 1772701620 + 2 * 86400;  // two days after 2026-03-05 09:07 UTC
  // Age in seconds, offset in minutes. A negative age, an alert from the future, reads as "agora",
  // and 3 h 5 min is cut to whole hours. In the last case, 10 hours before 09:07 is 23:07 on the
  // 4th, and 180 minutes less gives 20:07 that same day.
  struct Caso {
    double idade;
    int deslocamento;
    std::string texto;
  };
  const std::vector<Caso> casos{
      {59, 0, "agora"},
      {61, 0, "há 1 min"},
      {3 * 3600 + 300, 0, "há 3 h"},
      {-500, 0, "agora"},
      {2 * 86400, 0, "05/03 09:07"},
      {2 * 86400, -180, "05/03 06:07"},
      {2 * 86400 + 10 * 3600, -180, "04/03 20:07"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(app::vinculo::texto_quando(agora, agora - c.idade, c.deslocamento), c.texto) << c.idade;
}

// The offset is the local time minus the UTC time, in minutes, and the dates have to count. At
// 01:00 UTC with 22:00 local, the hours alone would give +21 h; with the local day one behind, it
// is -3 h, so -180. The last case crosses into another month, where comparing day numbers alone
// would fail.
TEST(DeslocamentoLocal, PelosDoisRelogios) {
  plataforma::simulada::RelogioVirtual r;
  struct Caso {
    int64_t utc;
    plataforma::HoraLocal local;
    int esperado;
  };
  const int64_t dia = 1772701620 - 9 * 3600 - 7 * 60;  // 2026-03-05 00:00 UTC
  const std::vector<Caso> casos{
      {dia + 9 * 3600, {2026, 3, 5, 6, 0}, -180},
      {dia + 1 * 3600, {2026, 3, 4, 22, 0}, -180},  // local still the day before
      {dia + 23 * 3600, {2026, 3, 6, 8, 0}, 540},
      {dia - 86400 * 4 + 2 * 3600, {2026, 2, 28, 23, 0}, -180},  // 03-01 UTC, across the month
  };
  for (const auto& c : casos) {
    r.definir_ticks_1601(ticks(c.utc));
    r.definir_hora_local(c.local);
    EXPECT_EQ(app::vinculo::deslocamento_local(r), c.esperado) << c.utc;
  }
}

class Painel : public apoio::TelaTeste {
 protected:
  void SetUp() override {
    TelaTeste::SetUp();
    preparar_contexto();
    // Attached after the base set-up and the context exist, since it is given both.
    app::vinculo::conectar_chamadas_atualizar(raiz, ctx);
    raiz.ao_fechar_escolha([this] { ++fechou_escolha; });
  }
  void alertas(int n) {
    com_controlador([&](controlador::Controlador& c) {
      // The ids are "0" to n - 1, so calling this twice in one test would repeat them.
      for (int i = 0; i < n; ++i) controlador::adicionar_alerta(c, std::to_string(i), "info", "Título", "Texto");
    });
  }
  // Returns copies of the rows. A null model or one of another type also reads as empty.
  std::vector<ItemNotificacao> itens() {
    auto* m = dynamic_cast<app::janela::ModeloLinhas<ItemNotificacao>*>(raiz.notificacoes().get());
    return m ? m->linhas() : std::vector<ItemNotificacao>{};
  }

  int fechou_escolha = 0;
};

TEST_F(Painel, SemAlertas) {
  raiz.abrir_notificacoes();
  EXPECT_TRUE(raiz.notificacoes_abertas());
  EXPECT_TRUE(itens().empty());
  EXPECT_DOUBLE_EQ(raiz.altura_notificacoes(), 138);
  // Opening the panel also asks for the choice list to be closed, even with no alerts to show.
  EXPECT_EQ(fechou_escolha, 1);
}

TEST_F(Painel, DezAlertasSeisLinhasTodosLidos) {
  alertas(10);
  raiz.abrir_notificacoes();
  // The panel shows six of the ten, but opening it marks all ten as read, including the four
  // without a row.
  EXPECT_EQ(itens().size(), 6u);
  EXPECT_EQ(passos, 1);
  com_controlador([](controlador::Controlador& c) {
    EXPECT_TRUE(c.alterado);
    for (const auto& a : c.agenda.alertas) EXPECT_TRUE(a.lida);
  });
  // The unread count on the root is written by a refresh, so it is read after one.
  atualizar();
  EXPECT_EQ(raiz.notificacoes_nao_lidas(), 0);
}

TEST_F(Painel, SinoComOPainelAbertoSoFecha) {
  alertas(2);
  raiz.abrir_notificacoes();
  // Throws away the writes made by opening, so the next call lists just those made by closing.
  escritas();
  raiz.abrir_notificacoes();
  EXPECT_FALSE(raiz.notificacoes_abertas());
  EXPECT_EQ(escritas(), std::vector<std::string>{"notificacoes_abertas"});
  // The one refresh came from opening; closing asks for none.
  EXPECT_EQ(passos, 1);
}

TEST_F(Painel, ReabertoMantemOsModelosDasEntradasIguais) {
  alertas(2);
  raiz.abrir_notificacoes();
  const auto modelo = raiz.notificacoes();
  raiz.abrir_notificacoes();                         // closes
  com_controlador([](controlador::Controlador& c) {  // a new first entry; the old two move down
    controlador::adicionar_alerta(c, "novo", "sucesso", "Novo", "Texto");
  });
  raiz.abrir_notificacoes();
  const auto depois = itens();
  EXPECT_EQ(raiz.notificacoes(), modelo);  // a new count replaces the rows, not the model
  ASSERT_EQ(depois.size(), 3u);

  // The panel is open at this point, so this call closes it. The signal is connected while it is
  // closed and therefore hears just the reopening.
  raiz.abrir_notificacoes();
  int mudadas = 0;
  QObject::connect(dynamic_cast<QAbstractItemModel*>(modelo.get()), &QAbstractItemModel::dataChanged,
                   [&] { ++mudadas; });
  raiz.abrir_notificacoes();  // same alerts, same layout
  EXPECT_EQ(mudadas, 0);
  // Compares the line models themselves, not their text: an unchanged entry must keep the same
  // object.
  EXPECT_EQ(itens()[0].linhas_titulo, depois[0].linhas_titulo);
}

TEST_F(Painel, LimparTudoFechaDepoisDoCallback) {
  alertas(3);
  // Set directly, because going through abrir_notificacoes would add a refresh and spoil the zero
  // expected below.
  raiz.definir_notificacoes_abertas(true);
  raiz.limpar_notificacoes();
  com_controlador([](controlador::Controlador& c) { EXPECT_TRUE(c.agenda.alertas.empty()); });
  EXPECT_TRUE(raiz.notificacoes_abertas());  // not yet: after the current callback
  EXPECT_EQ(passos, 0);
  // Delivers the queued work; the closing and its refresh both happen here.
  QCoreApplication::processEvents();
  EXPECT_FALSE(raiz.notificacoes_abertas());
  EXPECT_EQ(passos, 1);
  atualizar();
  EXPECT_EQ(raiz.notificacoes_nao_lidas(), 0);
}

}  // namespace
