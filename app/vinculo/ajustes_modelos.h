#pragma once
// The settings page's list models: sections of rows, each row with its
// option and swatch lists, and the in-place update that keeps unchanged
// sections, rows and nested lists as the same model objects, so the page's
// items, open lists and running animations survive a refresh.
#include <memory>
#include <string>
#include <vector>

#include "app/janela/modelo_linhas.h"
#include "nucleo/ajustes/linhas.h"

namespace app::vinculo {

using ModeloOpcoesAjuste = janela::ModeloLinhas<ajustes::OpcaoAjuste>;
using ModeloCoresAjuste = janela::ModeloLinhas<ajustes::CorAjuste>;

// A row as the page holds it: the builder's fields (their `opcoes` and
// `cores` left empty) and the nested models, absent for an empty list.
struct LinhaAjusteUi {
  ajustes::LinhaAjuste campos;
  std::shared_ptr<ModeloOpcoesAjuste> opcoes;
  std::shared_ptr<ModeloCoresAjuste> cores;
};
using ModeloLinhasAjuste = janela::ModeloLinhas<LinhaAjusteUi>;

struct SecaoAjustesUi {
  std::string titulo;
  std::shared_ptr<ModeloLinhasAjuste> linhas;
};
using ModeloSecoesAjuste = janela::ModeloLinhas<SecaoAjustesUi>;

// Fields by value (a NaN width always differs), nested models by identity.
bool linhas_diferem(const LinhaAjusteUi& a, const LinhaAjusteUi& b);

// New models holding the rows, with new nested models.
std::shared_ptr<ModeloLinhasAjuste> novo_modelo_linhas(const std::vector<ajustes::LinhaAjuste>& linhas);
std::shared_ptr<ModeloSecoesAjuste> novo_modelo_secoes(const std::vector<ajustes::SecaoAjustes>& secoes);

// The sections written into the current model M: a new model when M is not
// one of ours, all rows replaced when the count differs, else each section
// and row reconciled. Returns the model to store in the property.
std::shared_ptr<ModeloSecoesAjuste> reconciliar_secoes(std::shared_ptr<janela::ModeloLista> atual,
                                                       const std::vector<ajustes::SecaoAjustes>& novas);

}  // namespace app::vinculo
