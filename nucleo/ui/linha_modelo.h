#pragma once
// The settings-row record shown by the settings page, and its equality: the
// refresh writes a row into its model only when it differs, so that bindings
// on an unchanged row are not re-run.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/ui/cor.h"

namespace ui {

struct OpcaoAjuste {
  std::string valor, rotulo;
  friend bool operator==(const OpcaoAjuste&, const OpcaoAjuste&) = default;
};

struct CorAjuste {
  std::string nome;
  Cor cor, cor_fim;
  bool capa = false;
  friend bool operator==(const CorAjuste&, const CorAjuste&) = default;
};

// A nested list is a shared object: rows compare such lists by identity.
template <class T>
using ListaModelo = std::shared_ptr<const std::vector<T>>;

struct LinhaAjuste {
  ListaModelo<CorAjuste> cores;
  ListaModelo<OpcaoAjuste> opcoes;
  std::string valor, chave, ajuda, icone, texto_botao, unidade, rotulo;
  float largura_item = 0, largura_controle = 0;
  int32_t maximo = 0, minimo = 0, tipo = 0, valor_num = 0;
  bool destaque = false, ligado = false, alterado = false;
};

namespace linha_modelo {

// True when the rows differ: texts by content, numbers by value (a NaN width
// differs from everything, itself included), lists by identity.
bool difere(const LinhaAjuste& a, const LinhaAjuste& b);

}  // namespace linha_modelo
}  // namespace ui
