#pragma once
// Child processes in memory: each started child is a record that tests read
// (what the program wrote to its input) and drive (what it writes on its
// output, when it ends, whether its input stops taking bytes).
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "nucleo/plataforma/filhos.h"

namespace plataforma::simulada {

class FilhoSimulado {
 public:
  std::string programa;
  std::vector<std::string> argumentos;
  std::string log_erros;

  // What the program has written to the child's input so far.
  std::string recebido() const;
  // Waits (real time, bounded) until at least `n` bytes were written.
  bool esperar_recebido(std::size_t n, std::chrono::milliseconds prazo) const;
  // The child writes on its output.
  void dizer(const std::string& bytes);
  // The child closes its output (its reader sees the end).
  void fechar_saida();
  // The child exits by itself: output closed, input refused.
  void encerrar();
  // While set, writes to the child's input wait (a child that stopped
  // reading with its pipe full).
  void travar_entrada(bool travada);

  bool terminado() const;
  std::optional<uint32_t> codigo_termino() const;  // set by terminar()
  bool entrada_fechada() const;                    // the program closed its end
  bool saida_fechada_pelo_programa() const;

 private:
  friend class ProcessosFilhosSimulados;
  friend class EntradaFilhoSimulada;
  friend class SaidaFilhoSimulada;
  friend class ProcessoFilhoSimulado;
  mutable std::mutex trava_;
  mutable std::condition_variable sinal_;
  std::string recebido_;
  std::deque<char> saida_;
  bool saida_fim_ = false;
  bool terminado_ = false;
  bool travada_ = false;
  bool entrada_fechada_ = false;
  bool saida_largada_ = false;
  std::optional<uint32_t> codigo_;
};

class ProcessosFilhosSimulados final : public ProcessosFilhos {
 public:
  std::optional<std::string> executavel_proprio() override;
  std::optional<FilhoIniciado> iniciar(const std::string& programa, const std::vector<std::string>& argumentos,
                                       const std::string& log_erros) override;

  void definir_executavel(std::optional<std::string> caminho);
  void definir_inicio_falha(bool falha);
  // Children in the order they were started.
  std::vector<std::shared_ptr<FilhoSimulado>> filhos() const;

 private:
  mutable std::mutex trava_;
  std::optional<std::string> executavel_ = "C:\\Program Files\\PRAVEX\\pravex.exe";
  bool inicio_falha_ = false;
  std::vector<std::shared_ptr<FilhoSimulado>> filhos_;
};

}  // namespace plataforma::simulada
