/*
 * Checks that refreshing the settings screen touches only what changed. The tests pick a tab on
 * raiz, change the config or a JSON document, call atualizar, and then compare model identity,
 * model notifications and the log of property writes. The list-growth test skips the screen and
 * calls reconciliar_secoes directly with hand-made sections. Listeners are attached after the
 * first fill, so what they count comes from later refreshes.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <algorithm>
#include <cmath>

#include "apoio_ajustes.h"
#include "app/vinculo/ajustes_modelos.h"
#include "app/vinculo/ajustes_tela.h"

namespace {

using app::vinculo::ModeloLinhasAjuste;
using app::vinculo::ModeloSecoesAjuste;

// Counts the notifications of a model.
struct Escuta {
  // First row of each dataChanged, in order and with repeats; a change spanning several rows would
  // show up as its first row alone.
  std::vector<int> mudadas;
  int resets = 0;
  // The connections have no receiver object, so they last as long as the model and keep this raw
  // pointer. An Escuta must therefore stay at one address and be alive whenever the model
  // notifies.
  explicit Escuta(QAbstractItemModel* m) {
    QObject::connect(m, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& de, const QModelIndex&) { mudadas.push_back(de.row()); });
    QObject::connect(m, &QAbstractItemModel::modelReset, [this] { ++resets; });
  }
  // Row insertions and removals are not listened to, so quiet means no dataChanged and no reset,
  // nothing more.
  bool quieta() const { return mudadas.empty() && resets == 0; }
};

class TelaAjustes : public apoio::ContextoAjustes {
 protected:
  // Builds the view from the controller's state and applies it to the screen. Both borrows are
  // held until the refresh returns.
  void atualizar() {
    auto cc = ctx.estado->emprestar_mut();
    auto t = ctx.tela->emprestar_mut();
    app::vinculo::atualizar_ajustes(*t, controlador::vista_ajustes(*cc));
  }
  // Gives null when the property is empty or holds another kind of model, which is why tests
  // assert the result before using it.
  std::shared_ptr<ModeloSecoesAjuste> secoes() {
    return std::dynamic_pointer_cast<ModeloSecoesAjuste>(raiz.secoes_ajustes());
  }
  // The log adds up over the whole test, so a count still at 1 after a second refresh means the
  // property was not written again.
  size_t escritas(const std::string& nome) { return std::count(raiz.escritas.begin(), raiz.escritas.end(), nome); }
};

TEST_F(TelaAjustes, SemMudancaNadaEEscrito) {
  raiz.simular_aba_ajustes(1);
  atualizar();
  auto m = secoes();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->linhas().size(), 4u);
  EXPECT_EQ(m->linhas()[1].titulo, "MEDIDORES E CONTROLES");
  Escuta em(m.get());
  // Held by pointer because growing the vector would move the listeners, and the connected lambdas
  // keep their addresses.
  std::vector<std::unique_ptr<Escuta>> nas_linhas;
  for (const auto& s : m->linhas()) nas_linhas.push_back(std::make_unique<Escuta>(s.linhas.get()));
  const auto opcoes_estilo = m->linhas()[1].linhas->linhas()[1].opcoes;
  ASSERT_TRUE(opcoes_estilo);

  atualizar();
  EXPECT_EQ(secoes(), m);
  EXPECT_EQ(escritas("secoes_ajustes"), 1u);
  EXPECT_TRUE(em.quieta());
  for (const auto& e : nas_linhas) EXPECT_TRUE(e->quieta());

  // One toggle: only its row is written; the choice beside it keeps its options.
  c().config["vu"] = false;
  atualizar();
  EXPECT_TRUE(em.quieta());
  EXPECT_EQ(nas_linhas[1]->mudadas, std::vector<int>{0});
  EXPECT_EQ(nas_linhas[1]->resets, 0);
  // The same options model as before the toggle: replacing it would make the view rebuild a choice
  // that did not change.
  EXPECT_EQ(m->linhas()[1].linhas->linhas()[1].opcoes, opcoes_estilo);
  EXPECT_FALSE(m->linhas()[1].linhas->linhas()[0].campos.ligado);
  for (size_t i : {0u, 2u, 3u}) EXPECT_TRUE(nas_linhas[i]->quieta()) << i;
  // rfind starting at 0 can match only at index 0, so this is a starts-with test.
  EXPECT_EQ(raiz.nota_ajustes().rfind("Em jogos", 0), 0u);

  // Another kind of model in the property is replaced by ours.
  raiz.simular_secoes_ajustes(std::make_shared<app::janela::ModeloLista>());
  atualizar();
  // The cast gives null for the ModeloLista set above, so a non-null result proves that the
  // property was replaced.
  EXPECT_TRUE(secoes());
  EXPECT_EQ(secoes()->linhas().size(), 4u);
}

TEST_F(TelaAjustes, TrocaDeAbaEWidget) {
  raiz.simular_aba_ajustes(3);
  raiz.simular_subaba_letra(1);
  atualizar();
  auto m = secoes();
  ASSERT_TRUE(m);
  const auto posicao = m->linhas()[1].linhas;
  ASSERT_EQ(posicao->linhas().size(), 4u);
  Escuta em(m.get());
  Escuta na_posicao(posicao.get());
  Escuta no_widget(m->linhas()[0].linhas.get());

  // Switching "em_cima" on adds the hot-key row: that section's rows are
  // reset, the section row itself stays.
  escrever("widget.json", R"({"em_cima":true})");
  atualizar();
  EXPECT_EQ(posicao->linhas().size(), 5u);
  EXPECT_EQ(na_posicao.resets, 1);
  EXPECT_TRUE(em.quieta());
  EXPECT_TRUE(no_widget.quieta());
  EXPECT_EQ(m->linhas()[1].linhas, posicao);

  // A tab with a different number of sections resets the sections.
  raiz.simular_subaba_letra(0);
  atualizar();
  EXPECT_EQ(secoes(), m);
  EXPECT_EQ(em.resets, 1);
  EXPECT_EQ(m->linhas().size(), 3u);
}

TEST_F(TelaAjustes, ListaDeOpcoesQueCresce) {
  using ajustes::LinhaAjuste;
  using ajustes::SecaoAjustes;
  LinhaAjuste escolha;
  escolha.tipo = ajustes::tipo_linha::escolha;
  escolha.chave = "x";
  escolha.opcoes = {{"a", "A"}, {"b", "B"}};
  LinhaAjuste cor;
  cor.chave = "y";
  cor.cores = {{"#ffffff", {255, 255, 255, 255}, {255, 255, 255, 255}, false}};
  // A null first argument builds a new model; the later calls pass m and get that same model back,
  // updated in place.
  auto m = app::vinculo::reconciliar_secoes(nullptr, {SecaoAjustes{"S", {escolha, cor}}});
  const auto linhas = m->linhas()[0].linhas;
  const auto opcoes = linhas->linhas()[0].opcoes;
  const auto cores = linhas->linhas()[1].cores;
  Escuta nas_linhas(linhas.get());

  escolha.opcoes.push_back({"c", "C"});
  EXPECT_EQ(app::vinculo::reconciliar_secoes(m, {SecaoAjustes{"S", {escolha, cor}}}), m);
  EXPECT_EQ(nas_linhas.mudadas, std::vector<int>{0});
  // Growing from two options to three swaps in a new options model and notifies row 0; the colours
  // model of row 1 stays the same object.
  EXPECT_NE(linhas->linhas()[0].opcoes, opcoes);
  EXPECT_EQ(linhas->linhas()[0].opcoes->rowCount(), 3);
  EXPECT_EQ(linhas->linhas()[1].cores, cores);

  // A NaN width always counts as changed.
  cor.largura_controle = NAN;
  app::vinculo::reconciliar_secoes(m, {SecaoAjustes{"S", {escolha, cor}}});
  app::vinculo::reconciliar_secoes(m, {SecaoAjustes{"S", {escolha, cor}}});
  // The 0 is left from the grown option list. The two identical calls add a 1 each, since NaN is
  // unequal even to itself.
  EXPECT_EQ(nas_linhas.mudadas, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(linhas->linhas()[1].cores, cores);

  // A new title rewrites the section row but keeps its rows model.
  Escuta nas_secoes(m.get());
  app::vinculo::reconciliar_secoes(m, {SecaoAjustes{"T", {escolha, cor}}});
  EXPECT_EQ(nas_secoes.mudadas, std::vector<int>{0});
  EXPECT_EQ(m->linhas()[0].linhas, linhas);
}

TEST_F(TelaAjustes, PreviaDaLetra) {
  struct Caso {
    const char* letra;
    double tamanho;
    ui::Cor cor;
    double brilho;
    std::string texto;
  };
  const ui::Cor branco{255, 255, 255, 255};
  // The size is 30 scaled by the percentage in "tam": 80 gives 24, 50 is raised to 60 and gives
  // 18, and 1e19 is lowered to 160 and gives 48. Text in "tam" falls back to 30 without spoiling
  // the other fields. "caixa" needs a real boolean, so 1 leaves the text as it is, and a document
  // that is not an object behaves like an empty one.
  const Caso casos[] = {
      {"{}", 30, branco, 0.45, "Letra da música ♪ 노래"},
      {R"({"tam":80})", 24, branco, 0.45, "Letra da música ♪ 노래"},
      // Read within the lyric size's range, 60 to 160 %.
      {R"({"tam":50})", 18, branco, 0.45, "Letra da música ♪ 노래"},
      {R"({"tam":1e19})", 48, branco, 0.45, "Letra da música ♪ 노래"},
      {R"({"tam":"grande","sombra":100})", 30, branco, 0.85, "Letra da música ♪ 노래"},
      {R"({"sombra":20,"cor":"#c77bff"})", 30, {0xc7, 0x7b, 0xff, 255}, 0.18, "Letra da música ♪ 노래"},
      {R"({"cor":"capa","caixa":true})", 30, {255, 154, 107, 255}, 0.45, "LETRA DA MÚSICA ♪ 노래"},
      {R"({"caixa":1})", 30, branco, 0.45, "Letra da música ♪ 노래"},
      {"[]", 30, branco, 0.45, "Letra da música ♪ 노래"},
  };
  raiz.simular_aba_ajustes(3);
  raiz.simular_subaba_letra(2);
  for (const auto& k : casos) {
    escrever("letra.json", k.letra);
    atualizar();
    EXPECT_EQ(raiz.tamanho_letra(), k.tamanho) << k.letra;
    EXPECT_EQ(raiz.cor_letra(), k.cor) << k.letra;
    EXPECT_NEAR(raiz.brilho_letra(), k.brilho, 1e-9) << k.letra;
    EXPECT_EQ(raiz.texto_letra(), k.texto) << k.letra;
  }
  // Written after the sections and the note, in this order.
  const std::vector<std::string> fim(raiz.escritas.end() - 5, raiz.escritas.end());
  EXPECT_EQ(fim,
            (std::vector<std::string>{"nota_ajustes", "tamanho_letra", "cor_letra", "brilho_letra", "texto_letra"}));
}

TEST_F(TelaAjustes, ModoViewAbertoMudaOBotao) {
  raiz.simular_aba_ajustes(3);
  raiz.simular_subaba_letra(0);
  atualizar();
  EXPECT_EQ(secoes()->linhas()[0].linhas->linhas()[0].campos.texto_botao, "Abrir");
  // The button text comes from this callback at refresh time, so swapping it shows at the next
  // atualizar.
  ctx.ajustes.modo_view_aberto = [] { return true; };
  atualizar();
  EXPECT_EQ(secoes()->linhas()[0].linhas->linhas()[0].campos.texto_botao, "Fechar");
}

}  // namespace
