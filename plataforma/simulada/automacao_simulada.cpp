/*
 * Answers element searches from per-window lists that tests set, and logs presses. A client from
 * criar keeps the AutomacaoSimulada alive; its searches copy the matching data into elements,
 * which reach back to the log through a weak pointer. Lists, failure switches, counters and log
 * share one mutex, so tests can change them while another thread searches.
 */
#include "plataforma/simulada/automacao_simulada.h"

namespace plataforma::simulada {
namespace {

class ElementoSimulado final : public ElementoUi {
 public:
  ElementoSimulado(std::function<void(const std::string&)> registrar, DadosElemento d)
      : registrar_(std::move(registrar)), d_(std::move(d)) {}
  std::optional<std::string> nome() override { return d_.nome; }
  // Logs the press even when the result is false; an element whose name cannot be read is logged
  // with an empty name.
  bool invocar() override {
    registrar_(d_.nome.value_or(""));
    return d_.invocavel;
  }

 private:
  std::function<void(const std::string&)> registrar_;
  DadosElemento d_;
};

}  // namespace

class ClienteSimulado final : public ClienteAutomacao {
 public:
  explicit ClienteSimulado(std::shared_ptr<AutomacaoSimulada> dono) : dono_(std::move(dono)) {}
  std::optional<std::vector<std::shared_ptr<ElementoUi>>> descendentes(Janela j, TipoControle tipo) override {
    std::vector<DadosElemento> achados;
    {
      std::lock_guard g(dono_->trava_);
      // Counted before the failure test, so failing searches count too.
      ++dono_->buscas_[j];
      if (auto f = dono_->busca_falha_.find(j); f != dono_->busca_falha_.end() && f->second) return std::nullopt;
      if (auto e = dono_->elementos_.find(j); e != dono_->elementos_.end())
        for (const DadosElemento& d : e->second)
          if (d.tipo == tipo) achados.push_back(d);
    }
    std::vector<std::shared_ptr<ElementoUi>> r;
    // Weak, so that an element kept by the caller does not keep the simulation alive; a press
    // after it is gone is dropped.
    std::weak_ptr<AutomacaoSimulada> dono = dono_;
    for (DadosElemento& d : achados)
      r.push_back(std::make_shared<ElementoSimulado>(
          [dono, j](const std::string& nome) {
            if (auto a = dono.lock()) {
              std::lock_guard g(a->trava_);
              a->pressionados_.push_back({j, nome});
            }
          },
          std::move(d)));
    return r;
  }

 private:
  std::shared_ptr<AutomacaoSimulada> dono_;
};

std::shared_ptr<ClienteAutomacao> AutomacaoSimulada::criar() {
  {
    std::lock_guard g(trava_);
    if (falha_criar_) return nullptr;
  }
  // shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns this object.
  return std::make_shared<ClienteSimulado>(shared_from_this());
}

void AutomacaoSimulada::definir_falha_criar(bool v) {
  std::lock_guard g(trava_);
  falha_criar_ = v;
}

void AutomacaoSimulada::definir_elementos(Janela j, std::vector<DadosElemento> elementos) {
  std::lock_guard g(trava_);
  elementos_[j] = std::move(elementos);
}

void AutomacaoSimulada::definir_busca_falha(Janela j, bool v) {
  std::lock_guard g(trava_);
  busca_falha_[j] = v;
}

// The press log, the search counters and the creation failure survive this call.
void AutomacaoSimulada::limpar() {
  std::lock_guard g(trava_);
  elementos_.clear();
  busca_falha_.clear();
}

std::vector<ElementoPressionado> AutomacaoSimulada::pressionados() const {
  std::lock_guard g(trava_);
  return pressionados_;
}

size_t AutomacaoSimulada::buscas(Janela j) const {
  std::lock_guard g(trava_);
  auto it = buscas_.find(j);
  return it == buscas_.end() ? 0 : it->second;
}

}  // namespace plataforma::simulada
