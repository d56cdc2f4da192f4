/*
 * Keeps the last buttons sent and the click callback under one mutex, with switches that make
 * calls fail. adicionar must succeed before atualizar can, and again after recriar, which empties
 * what is shown.
 */
#include "plataforma/simulada/barra_tarefas_simulada.h"

#include <utility>

namespace plataforma::simulada {

bool BarraTarefasSimulada::instalar(std::function<void(uint32_t id)> ao_clicar) {
  std::lock_guard l(trava_);
  // A refusal keeps the callback installed earlier.
  if (!janela_) return false;
  ao_clicar_ = std::move(ao_clicar);
  return true;
}
bool BarraTarefasSimulada::adicionar(const BotoesMiniatura& botoes) {
  std::lock_guard l(trava_);
  if (!botao_) return false;
  mostrados_ = botoes;
  ++envios_;
  return true;
}
bool BarraTarefasSimulada::atualizar(const BotoesMiniatura& botoes) {
  std::lock_guard l(trava_);
  if (!botao_ || falhar_ || !mostrados_) return false;
  mostrados_ = botoes;
  ++envios_;
  return true;
}
bool BarraTarefasSimulada::recriada() {
  std::lock_guard l(trava_);
  // Reading clears the flag, so several recriar calls between two reads are reported once.
  return std::exchange(recriada_, false);
}
void BarraTarefasSimulada::definir_janela_existe(bool v) {
  std::lock_guard l(trava_);
  janela_ = v;
}
void BarraTarefasSimulada::definir_botao_existe(bool v) {
  std::lock_guard l(trava_);
  botao_ = v;
}
void BarraTarefasSimulada::falhar_atualizacao(bool v) {
  std::lock_guard l(trava_);
  falhar_ = v;
}
void BarraTarefasSimulada::recriar() {
  std::lock_guard l(trava_);
  mostrados_.reset();
  recriada_ = true;
}
void BarraTarefasSimulada::clicar(uint32_t id) {
  std::function<void(uint32_t)> f;
  {
    std::lock_guard l(trava_);
    f = ao_clicar_;
  }
  // Runs outside the lock because the callback may call atualizar, which takes the same
  // non-recursive mutex.
  if (f) f(id);
}
std::optional<BotoesMiniatura> BarraTarefasSimulada::mostrados() const {
  std::lock_guard l(trava_);
  return mostrados_;
}
int BarraTarefasSimulada::envios() const {
  std::lock_guard l(trava_);
  return envios_;
}

}  // namespace plataforma::simulada
