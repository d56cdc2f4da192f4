/*
 * Hands spectrum bars from a capture thread to a reader through one mutex-guarded state.
 * pedir_espectro records what the reader wants and starts the thread if none is marked as running;
 * the thread reads those wishes through the small getters and delivers through publicar_barras.
 * The reader gets copies, so it can draw without the lock.
 */
#include "nucleo/vu/captura.h"

#include <thread>

#include "nucleo/vu/sessao_captura.h"

namespace vu {

namespace {
constexpr uint32_t minimo_barras = 8;
}

std::shared_ptr<EstadoCaptura> nova_captura(plataforma::Sistema sistema, LancadorThread lancar) {
  auto e = std::make_shared<EstadoCaptura>();
  e->sistema = std::move(sistema);
  e->lancar = lancar ? std::move(lancar) : [](std::function<void()> corpo) { std::thread(std::move(corpo)).detach(); };
  return e;
}

std::optional<std::pair<std::vector<float>, float>> pedir_espectro(const std::shared_ptr<EstadoCaptura>& estado,
                                                                   uint32_t n, std::optional<std::string> app) {
  std::lock_guard g(estado->trava);
  estado->barras_pedidas = n;
  estado->ultimo_pedido = estado->sistema.relogio->monotonico();
  estado->app = std::move(app);
  if (estado->rodando) {
    if (estado->barras.empty()) return std::nullopt;
    return std::pair{estado->barras, estado->grave};
  }
  estado->rodando = true;
  // Drops the bars of an earlier run, so the reader gets nothing until the new thread publishes.
  estado->barras.clear();
  try {
    // The new thread only waits for this lock; starting it does not wait for it.
    estado->lancar([estado] { capturar(estado); });
  } catch (...) {
    // No thread owns the state: a later request tries again.
    estado->rodando = false;
  }
  return std::nullopt;
}

uint32_t qtd_barras_pedida(EstadoCaptura& estado) {
  std::lock_guard g(estado.trava);
  return std::max(estado.barras_pedidas, minimo_barras);
}

std::optional<std::string> app_da_captura(EstadoCaptura& estado) {
  std::lock_guard g(estado.trava);
  return estado.app;
}

plataforma::Instante ultimo_pedido(EstadoCaptura& estado) {
  std::lock_guard g(estado.trava);
  return estado.ultimo_pedido.value_or(estado.sistema.relogio->monotonico());
}

void publicar_barras(EstadoCaptura& estado, const std::vector<float>& barras, float grave) {
  std::lock_guard g(estado.trava);
  estado.barras.assign(barras.begin(), barras.end());  // keeps the storage
  estado.grave = grave;
}

}  // namespace vu
