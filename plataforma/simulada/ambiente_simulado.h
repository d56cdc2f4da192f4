/*
 * Variables and a current folder that callers set by hand, read through Ambiente in place of the
 * process's own environment.
 */
#pragma once
#include <map>
#include <mutex>

#include "nucleo/plataforma/ambiente.h"

namespace plataforma::simulada {

class AmbienteSimulado final : public Ambiente {
 public:
  std::optional<std::string> obter(const std::string& nome) const override;
  std::string pasta_atual() const override;

  void definir(const std::string& nome, const std::string& valor);
  void remover(const std::string& nome);
  void definir_pasta_atual(const std::string& p);

 private:
  // Mutable so that the const reads can lock it.
  mutable std::mutex trava_;
  std::map<std::string, std::string> variaveis_;
  std::string pasta_atual_ = ".";
};

}  // namespace plataforma::simulada
