/*
 * Declares a shell whose calls are kept as plain comparable records, with the answers set
 * beforehand. Tests may read the records while the program runs on other threads, because the
 * accessors return copies made under the same mutex that guards the writes.
 */
#pragma once
// Records what the program asks of the shell; results are arranged by tests.
#include <mutex>

#include "nucleo/plataforma/shell.h"

namespace plataforma::simulada {

struct ChamadaShell {
  std::string verbo, arquivo;
  // An absent value and an empty string compare as different, so a test can tell them apart.
  std::optional<std::string> parametros, pasta;
  int mostrar = 0;
  friend bool operator==(const ChamadaShell&, const ChamadaShell&) = default;
};

struct ProcessoIniciado {
  std::string programa;
  std::vector<std::string> argumentos;
  friend bool operator==(const ProcessoIniciado&, const ProcessoIniciado&) = default;
};

class ShellSimulado final : public Shell {
 public:
  int64_t executar(const std::string& verbo, const std::string& arquivo, const std::optional<std::string>& parametros,
                   const std::optional<std::string>& pasta, int mostrar) override;
  bool iniciar_processo(const std::string& programa, const std::vector<std::string>& argumentos) override;

  void definir_resultado(int64_t r);
  void definir_inicio_falha(bool f);
  std::vector<ChamadaShell> chamadas() const;
  std::vector<ProcessoIniciado> processos() const;

 private:
  mutable std::mutex trava_;
  // Returned by executar until definir_resultado replaces it.
  int64_t resultado_ = 42;
  bool inicio_falha_ = false;
  std::vector<ChamadaShell> chamadas_;
  std::vector<ProcessoIniciado> processos_;
};

}  // namespace plataforma::simulada
