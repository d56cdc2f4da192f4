/*
 * Stands in for the system's logon entries with a single map, shared by the interface's calls and
 * the test-side ones under one mutex.
 */
#pragma once
// Logon entries kept in memory; tests arrange and inspect them.
#include <map>
#include <mutex>

#include "nucleo/plataforma/inicializacao.h"

namespace plataforma::simulada {

class InicializacaoSimulada final : public Inicializacao {
 public:
  std::optional<std::string> ler(const std::string& nome) override;
  bool gravar(const std::string& nome, const std::string& programa,
              const std::vector<std::string>& argumentos) override;
  bool remover(const std::string& nome) override;

  std::map<std::string, std::string> entradas() const;
  // While set, reads give nullopt and writes and removals return false, leaving entradas_ as it
  // was.
  void falhar(bool f);

 private:
  mutable std::mutex trava_;
  std::map<std::string, std::string> entradas_;
  bool falhar_ = false;
};

}  // namespace plataforma::simulada
