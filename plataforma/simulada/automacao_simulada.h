#pragma once
// UI Automation in memory: the named elements of each window, and a record of
// the ones pressed.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/automacao.h"

namespace plataforma::simulada {

struct DadosElemento {
  TipoControle tipo = TipoControle::botao;
  std::optional<std::string> nome;  // nothing: the name cannot be read
  bool invocavel = true;            // has an invoke pattern that works
};

struct ElementoPressionado {
  Janela janela = 0;
  std::string nome;
  friend bool operator==(const ElementoPressionado&, const ElementoPressionado&) = default;
};

class AutomacaoSimulada final : public Automacao, public std::enable_shared_from_this<AutomacaoSimulada> {
 public:
  std::shared_ptr<ClienteAutomacao> criar() override;

  void definir_falha_criar(bool v);
  // The window's elements in tree order; replaces what it had.
  void definir_elementos(Janela j, std::vector<DadosElemento> elementos);
  void definir_busca_falha(Janela j, bool v);
  void limpar();
  std::vector<ElementoPressionado> pressionados() const;
  // How many element searches were made in a window (both control types count).
  size_t buscas(Janela j) const;

 private:
  friend class ClienteSimulado;
  mutable std::mutex trava_;
  bool falha_criar_ = false;
  std::map<Janela, std::vector<DadosElemento>> elementos_;
  std::map<Janela, bool> busca_falha_;
  std::map<Janela, size_t> buscas_;
  std::vector<ElementoPressionado> pressionados_;
};

}  // namespace plataforma::simulada
