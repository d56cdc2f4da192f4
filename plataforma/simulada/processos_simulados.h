#pragma once
// Processes and top-level windows in memory, with Windows paths and names.
#include <map>
#include <mutex>

#include "nucleo/plataforma/processos.h"

namespace plataforma::simulada {

struct DadosProcesso {
  std::string caminho;                          // full executable path ("C:\...\x.exe")
  std::optional<std::string> linha_comando;     // absent: memory not readable
  std::string usuario = "usuario";              // owner; its SID bytes come from the name
  bool caminho_legivel = true;                  // false: the process cannot be opened
  std::optional<std::string> nome_instantaneo;  // the snapshot's name when it differs
};

class ProcessosSimulados final : public Processos {
 public:
  std::optional<std::string> caminho_imagem(uint32_t pid) override;
  std::optional<std::string> linha_comando(uint32_t pid) override;
  std::optional<std::vector<uint8_t>> sid_dono(uint32_t pid) override;
  std::optional<std::vector<EntradaProcesso>> instantaneo() override;
  uint32_t processo_atual() override;
  std::optional<uint32_t> processo_janela_frente() override;
  std::vector<JanelaTopo> janelas() override;
  // The simulated processes have no memory of their own to trim.
  void aparar_memoria() override {}

  void adicionar(uint32_t pid, DadosProcesso p);
  void adicionar(uint32_t pid, const std::string& caminho, std::optional<std::string> linha_comando = {},
                 const std::string& usuario = "usuario");
  void encerrar(uint32_t pid);
  void definir_atual(uint32_t pid);
  void definir_frente(std::optional<uint32_t> pid);
  void adicionar_janela(JanelaTopo j);
  void limpar();
  bool falha_instantaneo = false;

  // The SID bytes the stand-in gives a user name.
  static std::vector<uint8_t> sid_de(const std::string& usuario);

 private:
  mutable std::mutex trava_;
  std::map<uint32_t, DadosProcesso> processos_;
  std::vector<JanelaTopo> janelas_;
  uint32_t atual_ = 4242;
  std::optional<uint32_t> frente_;
};

}  // namespace plataforma::simulada
