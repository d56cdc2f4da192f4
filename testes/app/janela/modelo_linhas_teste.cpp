/*
 * Checks the list model that feeds rows to the markup, using a small row type with two visible
 * fields and a hidden one. The model is built from role readers and a test for "these rows
 * differ". Replacing the list with atualizar() resets the model when the row count changes;
 * otherwise it announces only what differs. alterar() edits a single row in place. The last test
 * hands the model to a real window and reads it back from the markup's side.
 */
#include <gtest/gtest.h>

#include <QQmlEngine>

#include "app/janela/janela_principal.h"
#include "app/janela/modelo_linhas.h"

namespace {

struct Linha {
  std::string nome;
  int valor = 0;
  int oculto = 0;  // no role reads it
  // Compares all three fields, oculto included, so a change that no role shows still makes two
  // rows differ.
  friend bool operator==(const Linha&, const Linha&) = default;
};

using Modelo = app::janela::ModeloLinhas<Linha>;

std::shared_ptr<Modelo> novo_modelo() {
  return std::make_shared<Modelo>(
      Modelo::Papeis{{"nome", [](const Linha& l) { return QVariant(QString::fromStdString(l.nome)); }},
                     {"valor", [](const Linha& l) { return QVariant(l.valor); }}},
      [](const Linha& a, const Linha& b) { return !(a == b); });
}

TEST(ModeloLinhas, MesmaContagemSoAsLinhasQueDiferem) {
  auto m = novo_modelo();
  std::vector<int> mudadas;
  int resets = 0;
  QObject::connect(m.get(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& de, const QModelIndex&) { mudadas.push_back(de.row()); });
  QObject::connect(m.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  m->atualizar({{"a", 1}, {"b", 2}, {"c", 3}});
  // Going from no rows to three changes the count, so this is a reset and not a row notice.
  EXPECT_EQ(resets, 1);
  m->atualizar({{"a", 1}, {"b", 20}, {"c", 3}});
  // Still one entry after the next call as well: an identical list sends nothing.
  EXPECT_EQ(mudadas, std::vector<int>{1});
  m->atualizar({{"a", 1}, {"b", 20}, {"c", 3}});  // nothing differs
  EXPECT_EQ(mudadas, std::vector<int>{1});
  EXPECT_EQ(resets, 1);
  m->atualizar({{"a", 1}});
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(m->rowCount(), 1);
  const auto papeis = m->roleNames();
  EXPECT_EQ(m->data(m->index(0), papeis.key("nome")).toString(), QStringLiteral("a"));
  // A row past the end and an unknown role both give an invalid QVariant.
  EXPECT_FALSE(m->data(m->index(5), papeis.key("nome")).isValid());
  EXPECT_FALSE(m->data(m->index(0), Qt::UserRole + 9).isValid());
}

// A row that differs announces the roles that read differently, and only
// those; a difference no role shows is kept without a word.
TEST(ModeloLinhas, AtualizarAnunciaSoOsPapeisQueMudaram) {
  auto m = novo_modelo();
  const int nome = m->roleNames().key("nome"), valor = m->roleNames().key("valor");
  // The cases build on each other, as each one starts from the row the previous one left: (a,1) to
  // (a,2) changes valor, then (b,3) changes both, then only oculto, then only nome. Reordering
  // them changes the expected roles.
  struct {
    Linha nova;
    QList<int> papeis;  // empty: no notice at all
  } casos[] = {{{"a", 2, 0}, {valor}}, {{"b", 3, 0}, {nome, valor}}, {{"b", 3, 5}, {}}, {{"c", 3, 5}, {nome}}};
  m->atualizar({{"a", 1, 0}, {"z", 9, 0}});
  for (const auto& c : casos) {
    std::vector<std::pair<int, QList<int>>> avisos;
    const auto conexao = QObject::connect(m.get(), &QAbstractItemModel::dataChanged,
                                          [&](const QModelIndex& de, const QModelIndex& ate, const QList<int>& papeis) {
                                            // First and last index are equal: the notice covers a
                                            // single row.
                                            EXPECT_EQ(de, ate);
                                            avisos.emplace_back(de.row(), papeis);
                                          });
    m->atualizar({c.nova, {"z", 9, 0}});
    // The lambda refers to avisos, which ends with this pass of the loop, so it must be
    // disconnected before the next.
    QObject::disconnect(conexao);
    // The new row is stored even when no notice was sent.
    EXPECT_EQ(m->linhas()[0], c.nova);
    if (c.papeis.isEmpty()) {
      EXPECT_TRUE(avisos.empty()) << c.nova.nome;
    } else {
      ASSERT_EQ(avisos.size(), 1u) << c.nova.nome;
      EXPECT_EQ(avisos[0].first, 0);
      EXPECT_EQ(avisos[0].second, c.papeis) << c.nova.nome;
    }
  }
}

TEST(ModeloLinhas, AlterarUmaLinhaAnunciaSoOPapel) {
  auto m = novo_modelo();
  m->atualizar({{"a", 1}, {"b", 2}});
  std::vector<std::pair<int, QList<int>>> avisos;
  QObject::connect(m.get(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& de, const QModelIndex&, const QList<int>& papeis) {
                     avisos.emplace_back(de.row(), papeis);
                   });
  // The caller names the role it touched, and only that role is announced.
  m->alterar(
      1, [](Linha& l) { l.valor = 7; }, "valor");
  m->alterar(
      2, [](Linha& l) { l.valor = 9; }, "valor");  // past the end: nothing
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].first, 1);
  EXPECT_EQ(avisos[0].second, QList<int>{m->roleNames().key("valor")});
  EXPECT_EQ(m->linhas()[1], (Linha{"b", 7, 0}));
  EXPECT_EQ(m->linhas()[0], (Linha{"a", 1, 0}));
}

TEST(ModeloLinhas, PropriedadeDeModeloDaRaiz) {
  QQmlEngine motor;
  auto j = app::janela::JanelaPrincipal::criar(motor);
  ASSERT_TRUE(j);
  auto m = novo_modelo();
  m->atualizar({{"x", 1}});
  (*j)->raiz().definir_notificacoes(m);
  // The getter returns the same shared model, not a copy.
  EXPECT_EQ((*j)->raiz().notificacoes(), m);
  // The markup sees the very same object through its QObject base.
  EXPECT_EQ((*j)->janela().property("notificacoes").value<QObject*>(), static_cast<QObject*>(m.get()));
  (*j)->raiz().definir_notificacoes(nullptr);
  // Setting nullptr must also clear the property in the markup.
  EXPECT_EQ((*j)->janela().property("notificacoes").value<QObject*>(), nullptr);
}

}  // namespace
