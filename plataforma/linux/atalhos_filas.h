#pragma once
// The listener threads' message queues for hot keys a compositor delivers
// (sway's IPC, the session bus): the core ties each hot key to the thread
// that registered it, so every press is queued for that thread, and a quit
// posted by thread id ends its wait.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "nucleo/plataforma/atalhos.h"

namespace plataforma::nativo {

class FilasAtalhos {
 public:
  // The calling thread's queue, made on its first call; its id (never 0).
  uint32_t preparar();
  // Blocks the calling thread until its next message; an error without a queue.
  MensagemAtalho esperar();
  bool postar_sair(uint32_t thread);
  // A press of hot key `id` of thread `dono`; nothing when that thread quit.
  void entregar(std::thread::id dono, uint32_t id);

 private:
  struct Fila {
    uint32_t id = 0;
    std::deque<MensagemAtalho> mensagens;
  };
  std::mutex trava_;
  std::condition_variable sinal_;
  std::map<std::thread::id, Fila> filas_;
  uint32_t ultima_ = 0;
};

}  // namespace plataforma::nativo
