#pragma once
// Taskbar buttons in memory: what was added or updated, and clicks by tests.
#include <mutex>
#include <optional>
#include <vector>

#include "nucleo/plataforma/barra_tarefas.h"

namespace plataforma::simulada {

class BarraTarefasSimulada final : public BarraTarefas {
 public:
  bool instalar(std::function<void(uint32_t id)> ao_clicar) override;
  bool adicionar(const BotoesMiniatura& botoes) override;
  bool atualizar(const BotoesMiniatura& botoes) override;
  bool recriada() override;

  // The test's side.
  void definir_janela_existe(bool v);
  void definir_botao_existe(bool v);
  void falhar_atualizacao(bool v);
  void recriar();  // as after the shell restarted
  void clicar(uint32_t id);
  std::optional<BotoesMiniatura> mostrados() const;
  int envios() const;  // adds plus updates that succeeded

 private:
  mutable std::mutex trava_;
  bool janela_ = true, botao_ = true, falhar_ = false, recriada_ = false;
  std::function<void(uint32_t)> ao_clicar_;
  std::optional<BotoesMiniatura> mostrados_;
  int envios_ = 0;
};

}  // namespace plataforma::simulada
