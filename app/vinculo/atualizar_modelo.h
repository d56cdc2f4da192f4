#pragma once
// Writing rows into a list-model property of the window in place: the same
// model keeps its unchanged rows (and their nested models), so the markup's
// bindings on them are not evaluated again.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/janela/modelo_linhas.h"
#include "app/janela/tipos_raiz.h"

namespace app::janela {
class ArmazemImagens;
}

namespace app::vinculo {

template <class Linha>
using ModeloDe = janela::ModeloLinhas<Linha>;

// A model whose rows differ by the record's own equality (texts by content,
// numbers by value so NaN always differs, nested models and pictures by
// identity).
template <class Linha>
std::shared_ptr<ModeloDe<Linha>> novo_modelo(typename ModeloDe<Linha>::Papeis papeis) {
  return std::make_shared<ModeloDe<Linha>>(std::move(papeis), [](const Linha& a, const Linha& b) { return !(a == b); });
}

// A nested list of texts (one role, "texto").
using ModeloTextos = ModeloDe<std::string>;
std::shared_ptr<ModeloTextos> modelo_de_textos(std::vector<std::string> textos);
// Same row count and the same texts in order.
bool mesmos_textos(const std::shared_ptr<ModeloTextos>& a, const std::shared_ptr<ModeloTextos>& b);

// The URL the markup loads a picture of a row from (the empty text for the
// empty picture or without a store).
QVariant url_imagem(janela::ArmazemImagens* armazem, const QString& chave, const janela::Imagem& imagem);
QVariant texto_qt(const std::string& s);

// Updates the model held by a property:
// - no model, or another kind: a new one (from `criar`) with the rows is
//   stored through `guardar`;
// - a different row count: all rows replaced, one reset;
// - the same count: `reaproveitar(nova, velha)` first lets each new row take
//   the old row's nested models where their contents are equal, then only the
//   rows that differ are written.
template <class Linha>
void atualizar_no_lugar(const janela::tipos::modelo& atual, std::vector<Linha> novas,
                        const std::function<std::shared_ptr<ModeloDe<Linha>>()>& criar,
                        const std::function<void(janela::tipos::modelo)>& guardar,
                        const std::function<void(Linha&, const Linha&)>& reaproveitar = {}) {
  auto* modelo = dynamic_cast<ModeloDe<Linha>*>(atual.get());
  if (!modelo) {
    auto novo = criar();
    novo->substituir(std::move(novas));
    guardar(std::move(novo));
    return;
  }
  if (reaproveitar && novas.size() == modelo->linhas().size())
    for (std::size_t i = 0; i < novas.size(); ++i) reaproveitar(novas[i], modelo->linhas()[i]);
  modelo->atualizar(std::move(novas));
}

}  // namespace app::vinculo
