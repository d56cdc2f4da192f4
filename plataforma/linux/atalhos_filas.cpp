/*
 * Passes messages to listener threads through one queue per thread, all under one mutex and
 * condition variable. A listener calls preparar before esperar; entregar and postar_sair fill its
 * queue from other threads, and taking the quit message removes it.
 */
#include "plataforma/linux/atalhos_filas.h"

namespace plataforma::nativo {

uint32_t FilasAtalhos::preparar() {
  std::lock_guard g(trava_);
  auto [it, novo] = filas_.try_emplace(std::this_thread::get_id());
  if (novo) it->second.id = ++ultima_;
  return it->second.id;
}

MensagemAtalho FilasAtalhos::esperar() {
  std::unique_lock t(trava_);
  const auto eu = std::this_thread::get_id();
  if (!filas_.contains(eu)) return {MensagemAtalho::Tipo::erro, 0};
  // The signal is shared, so a wake-up may be for another thread; each waiter rechecks its own
  // queue.
  sinal_.wait(t, [&] { return !filas_[eu].mensagens.empty(); });
  const MensagemAtalho m = filas_[eu].mensagens.front();
  filas_[eu].mensagens.pop_front();
  if (m.tipo == MensagemAtalho::Tipo::sair) filas_.erase(eu);
  return m;
}

bool FilasAtalhos::postar_sair(uint32_t thread) {
  std::lock_guard t(trava_);
  for (auto& [_, f] : filas_)
    if (f.id == thread) {
      f.mensagens.push_back({MensagemAtalho::Tipo::sair, 0});
      sinal_.notify_all();
      return true;
    }
  return false;
}

void FilasAtalhos::entregar(std::thread::id dono, uint32_t id) {
  std::lock_guard t(trava_);
  if (auto it = filas_.find(dono); it != filas_.end()) {
    it->second.mensagens.push_back({MensagemAtalho::Tipo::atalho, id});
    sinal_.notify_all();
  }
}

}  // namespace plataforma::nativo
