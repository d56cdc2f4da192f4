/*
 * Checks how a list property is refreshed without handing the view a new model each time.
 * `Propriedade` stands in for the property: it holds the current model, counts how often one is
 * written, and passes the factory, the writer and the merge step to `atualizar_no_lugar`. The
 * tests then look at model identity, row contents and change signals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/vinculo/atualizar_modelo.h"

namespace {

using app::vinculo::ModeloDe;
using app::vinculo::ModeloTextos;

// The defaulted comparison compares `textos` by pointer, not by content, and a row whose `valor`
// is NaN is unequal even to itself. Both cases matter in the second test.
struct Linha {
  std::string nome;
  float valor = 0;
  std::shared_ptr<ModeloTextos> textos;
  friend bool operator==(const Linha&, const Linha&) = default;
};

struct Outra {
  int x = 0;
  friend bool operator==(const Outra&, const Outra&) = default;
};

// Exposes one role, the name. A change in `valor` or `textos` alone therefore alters nothing that
// a view can read through the roles.
std::shared_ptr<ModeloDe<Linha>> criar() {
  return app::vinculo::novo_modelo<Linha>({{"nome", [](const Linha& l) { return app::vinculo::texto_qt(l.nome); }}});
}

struct Propriedade {
  app::janela::tipos::modelo atual;
  int escritas = 0;
  void atualizar(std::vector<Linha> linhas) {
    app::vinculo::atualizar_no_lugar<Linha>(
        atual, std::move(linhas), criar,
        [this](app::janela::tipos::modelo m) {
          atual = std::move(m);
          ++escritas;
        },
        [](Linha& nova, const Linha& velha) {
          // Hands the old list to the new row when the texts match. Without it, two equal lists at
          // different addresses would make the rows compare unequal, and the nested model would
          // lose its identity.
          if (app::vinculo::mesmos_textos(nova.textos, velha.textos)) nova.textos = velha.textos;
        });
  }
  // The cast gives null if the property holds a model of another row type, so call it only after
  // `atualizar`.
  ModeloDe<Linha>& modelo() { return *dynamic_cast<ModeloDe<Linha>*>(atual.get()); }
};

Linha linha(std::string nome, float valor, std::vector<std::string> textos) {
  return {std::move(nome), valor, app::vinculo::modelo_de_textos(std::move(textos))};
}

TEST(AtualizarNoLugar, ModeloNovoSoQuandoNaoEhDoProgramaDesseTipo) {
  Propriedade p;
  p.atualizar({linha("a", 1, {"x"})});
  EXPECT_EQ(p.escritas, 1);
  const auto primeiro = p.atual;
  p.atualizar({linha("a", 1, {"x"}), linha("b", 2, {})});  // another count: same model, reset
  EXPECT_EQ(p.escritas, 1);
  EXPECT_EQ(p.atual, primeiro);
  EXPECT_EQ(p.modelo().rowCount(), 2);

  // A model of another row type in the property is replaced.
  p.atual = app::vinculo::novo_modelo<Outra>({});
  p.atualizar({linha("a", 1, {"x"})});
  EXPECT_EQ(p.escritas, 2);
  EXPECT_EQ(p.modelo().rowCount(), 1);
}

TEST(AtualizarNoLugar, LinhasIguaisNaoSaoEscritasEListasAninhadasMantemIdentidade) {
  Propriedade p;
  p.atualizar({linha("a", 1, {"x", "y"}), linha("b", NAN, {"z"}), linha("c", 3, {"w"}), linha("d", 4, {})});
  const auto aninhado = p.modelo().linhas()[0].textos;
  std::vector<int> mudadas;
  QObject::connect(&p.modelo(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& i, const QModelIndex&) { mudadas.push_back(i.row()); });
  // Row 0 rebuilt with equal texts, row 1 a NaN again, row 2 new texts: the
  // rows are kept, but the one role ("nome") reads as before, so only row 3,
  // renamed, is announced.
  p.atualizar({linha("a", 1, {"x", "y"}), linha("b", NAN, {"z"}), linha("c", 3, {"w", "v"}), linha("e", 4, {})});
  // Row 1 differs because NaN is unequal to itself and row 2 because its list is a new one, yet
  // "b" and "c" read the same through the role. Only "d" to "e" shows.
  EXPECT_EQ(mudadas, (std::vector<int>{3}));
  EXPECT_EQ(p.modelo().linhas()[0].textos, aninhado);
  EXPECT_EQ(p.modelo().linhas()[2].textos->linhas(), (std::vector<std::string>{"w", "v"}));
  EXPECT_EQ(p.modelo().linhas()[3].nome, "e");
}

}  // namespace
