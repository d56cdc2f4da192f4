/*
 * An environment kept in memory: reads and writes go through one lock, and reads return copies, so
 * no caller holds a reference into the map.
 */
#include "plataforma/simulada/ambiente_simulado.h"

namespace plataforma::simulada {

std::optional<std::string> AmbienteSimulado::obter(const std::string& nome) const {
  std::lock_guard g(trava_);
  auto it = variaveis_.find(nome);
  if (it == variaveis_.end()) return std::nullopt;
  return it->second;
}

std::string AmbienteSimulado::pasta_atual() const {
  std::lock_guard g(trava_);
  return pasta_atual_;
}

// An empty value still counts as set; obter answers nullopt again after remover.
void AmbienteSimulado::definir(const std::string& nome, const std::string& valor) {
  std::lock_guard g(trava_);
  variaveis_[nome] = valor;
}

void AmbienteSimulado::remover(const std::string& nome) {
  std::lock_guard g(trava_);
  variaveis_.erase(nome);
}

void AmbienteSimulado::definir_pasta_atual(const std::string& p) {
  std::lock_guard g(trava_);
  pasta_atual_ = p;
}

}  // namespace plataforma::simulada
