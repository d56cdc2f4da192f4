#pragma once
// The spectrum capture shared by one reader (the main window's meters, the
// widget host, an open View) and its own capture thread. A reader asks for
// bars every time it draws; the first request starts the thread, which ends by
// itself 2 s after the last request, so a reader that stops asking releases
// the audio device without a stop call.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/plataforma/sistema.h"

namespace vu {

// Runs a body on a new detached thread; throws (as std::thread does) when the
// system refuses one.
using LancadorThread = std::function<void(std::function<void()>)>;

struct EstadoCaptura {
  plataforma::Sistema sistema;  // the clock and the capture service, for the thread
  LancadorThread lancar;

  std::mutex trava;                // guards everything below
  std::vector<float> barras;       // newest bars, 0..1
  std::optional<std::string> app;  // capture target (lower-case executable); none: default output
  std::optional<plataforma::Instante> ultimo_pedido;
  uint32_t barras_pedidas = 0;
  float grave = 0;
  bool rodando = false;  // a capture thread owns this state
};

// A state of its own for one reader. Without a launcher, threads are std::thread.
std::shared_ptr<EstadoCaptura> nova_captura(plataforma::Sistema sistema, LancadorThread lancar = {});

// Records the request and returns the newest (bars, bass) while a thread runs
// and has published; otherwise starts the thread and returns nothing.
std::optional<std::pair<std::vector<float>, float>> pedir_espectro(const std::shared_ptr<EstadoCaptura>& estado,
                                                                   uint32_t n, std::optional<std::string> app);

// For the capture thread; each takes the lock for its own duration.
uint32_t qtd_barras_pedida(EstadoCaptura& estado);  // never below 8
std::optional<std::string> app_da_captura(EstadoCaptura& estado);
plataforma::Instante ultimo_pedido(EstadoCaptura& estado);  // now when nobody has asked yet
void publicar_barras(EstadoCaptura& estado, const std::vector<float>& barras, float grave);

}  // namespace vu
