#pragma once
// A list model over plain row records, for the root's model properties. An
// update with the same number of rows rewrites only the rows that differ (by
// the record's own equality) and announces only the roles whose value the
// markup would read differently, so the bindings on unchanged rows and
// fields are not re-run; a different count replaces all rows at once.
#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "app/janela/tipos_raiz.h"

namespace app::janela {

template <class Linha>
class ModeloLinhas : public QAbstractListModel, public ModeloLista {
 public:
  // One role per field the markup reads: its name and how to read it.
  using Papeis = std::vector<std::pair<QByteArray, std::function<QVariant(const Linha&)>>>;
  using Difere = std::function<bool(const Linha&, const Linha&)>;

  ModeloLinhas(Papeis papeis, Difere difere) : papeis_(std::move(papeis)), difere_(std::move(difere)) {}

  const std::vector<Linha>& linhas() const { return linhas_; }

  void atualizar(std::vector<Linha> novas) {
    if (novas.size() != linhas_.size()) {
      substituir(std::move(novas));
      return;
    }
    for (size_t i = 0; i < novas.size(); ++i) {
      if (!difere_(linhas_[i], novas[i])) continue;
      QList<int> papeis;
      for (std::size_t p = 0; p < papeis_.size(); ++p)
        if (papeis_[p].second(linhas_[i]) != papeis_[p].second(novas[i]))
          papeis.append(Qt::UserRole + static_cast<int>(p));
      linhas_[i] = std::move(novas[i]);
      // No role reads differently (a field the markup does not see): an
      // empty list would announce every role.
      if (papeis.isEmpty()) continue;
      const QModelIndex m = index(static_cast<int>(i));
      emit dataChanged(m, m, papeis);
    }
  }

  // Row i changed by `f`; only the role `papel` is announced as changed, so
  // bindings on the row's other fields are not re-run. Past the end: nothing.
  void alterar(std::size_t i, const std::function<void(Linha&)>& f, const QByteArray& papel) {
    if (i >= linhas_.size()) return;
    f(linhas_[i]);
    QList<int> papeis;
    for (std::size_t p = 0; p < papeis_.size(); ++p)
      if (papeis_[p].first == papel) papeis.append(Qt::UserRole + static_cast<int>(p));
    const QModelIndex m = index(static_cast<int>(i));
    emit dataChanged(m, m, papeis);
  }

  // Row i changed by `f` without a word to the markup: for a field the
  // markup reads by another way (a live picture under a stable URL).
  void alterar_quieto(std::size_t i, const std::function<void(Linha&)>& f) {
    if (i < linhas_.size()) f(linhas_[i]);
  }

  // Every row rewritten, whatever it held.
  void substituir(std::vector<Linha> novas) {
    beginResetModel();
    linhas_ = std::move(novas);
    endResetModel();
  }

  int rowCount(const QModelIndex& pai = QModelIndex()) const override {
    return pai.isValid() ? 0 : static_cast<int>(linhas_.size());
  }

  QVariant data(const QModelIndex& i, int papel) const override {
    const int p = papel - Qt::UserRole;
    if (!i.isValid() || i.row() < 0 || static_cast<size_t>(i.row()) >= linhas_.size() || p < 0 ||
        static_cast<size_t>(p) >= papeis_.size())
      return {};
    return papeis_[static_cast<size_t>(p)].second(linhas_[static_cast<size_t>(i.row())]);
  }

  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> nomes;
    for (size_t p = 0; p < papeis_.size(); ++p) nomes.insert(Qt::UserRole + static_cast<int>(p), papeis_[p].first);
    return nomes;
  }

 private:
  Papeis papeis_;
  Difere difere_;
  std::vector<Linha> linhas_;
};

}  // namespace app::janela
