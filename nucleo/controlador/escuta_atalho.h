#pragma once
// One global hot-key listener: a thread that registers its combination for
// itself, reports whether that worked, and turns every press into an event
// on the controller's channel until it is told to quit.
#include <cstdint>
#include <memory>
#include <thread>

#include "nucleo/controlador/mensagens.h"
#include "nucleo/plataforma/atalhos.h"
#include "nucleo/plataforma/sistema.h"

namespace controlador {

class EscutaAtalho {
 public:
  enum class Estado { nenhum, registrado, nao_registrado };

  EscutaAtalho() = default;
  EscutaAtalho(EscutaAtalho&& o) noexcept;
  EscutaAtalho& operator=(EscutaAtalho&& o) noexcept;
  // Dropping or replacing a listener stops it.
  ~EscutaAtalho() { parar(); }

  // Starts the thread and waits for its report. Not registered (and already
  // stopped) when the combination is taken or the thread cannot start.
  static EscutaAtalho iniciar(const plataforma::Sistema& sistema, Notificador notificador, uint32_t mods, uint32_t vk,
                              EventoControlador evento);

  // Posts the quit message to the thread (when it reported its id) and
  // waits for it; failures are ignored. A listener without a thread is left
  // alone.
  void parar();

  Estado estado() const { return estado_; }
  uint32_t id_thread() const { return id_thread_; }

 private:
  std::shared_ptr<plataforma::Atalhos> servico_;
  std::thread thread_;
  uint32_t id_thread_ = 0;
  Estado estado_ = Estado::nenhum;
};

}  // namespace controlador
