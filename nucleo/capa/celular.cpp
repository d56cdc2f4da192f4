#include "nucleo/capa/celular.h"

#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "nucleo/capa/respostas.h"

namespace capa {

struct CapaCelular::Estado {
  std::mutex trava;
  uint64_t id_pronta = 0;
  json::Valor pronta;
  bool trabalhando = false;  // the worker thread is alive
  std::optional<midia::EstadoMidia> proxima;
  std::vector<Responder> esperando;  // for `proxima`, or the conversion under way
};

CapaCelular::CapaCelular() : estado_(std::make_shared<Estado>()) {}

std::optional<json::Valor> CapaCelular::pronta(uint64_t capa_id) const {
  std::lock_guard t(estado_->trava);
  if (capa_id == 0 || estado_->id_pronta != capa_id) return std::nullopt;
  return estado_->pronta;
}

void CapaCelular::pedir(const std::optional<midia::EstadoMidia>& estado, Responder responder) {
  if (!estado || !estado->capa) return responder(get_capa(std::nullopt));
  if (auto r = pronta(estado->capa_id)) return responder(std::move(*r));
  bool iniciar;
  {
    std::lock_guard t(estado_->trava);
    // Only the bytes and the id are the conversion's; the rest of the
    // snapshot stays behind.
    midia::EstadoMidia so_capa;
    so_capa.capa = estado->capa;
    so_capa.capa_id = estado->capa_id;
    estado_->proxima = std::move(so_capa);
    estado_->esperando.push_back(std::move(responder));
    iniciar = !estado_->trabalhando;
    estado_->trabalhando = true;
  }
  if (!iniciar) return;
  try {
    std::thread([e = estado_] {
      try {
        trabalhar(e);
      } catch (...) {
        // Only a failed allocation gets here; the waiting requests time out.
        std::lock_guard t(e->trava);
        e->trabalhando = false;
      }
    }).detach();
  } catch (const std::exception&) {
    // No thread: converted here, as before.
    trabalhar(estado_);
  }
}

void CapaCelular::trabalhar(const std::shared_ptr<Estado>& e) {
  for (;;) {
    std::optional<midia::EstadoMidia> capa;
    {
      std::lock_guard t(e->trava);
      capa = std::exchange(e->proxima, std::nullopt);
      if (!capa) {
        e->trabalhando = false;
        return;
      }
    }
    json::Valor r;
    try {
      r = get_capa(capa);
    } catch (const std::exception&) {
      r = get_capa(std::nullopt);
    }
    std::vector<Responder> esperando;
    {
      std::lock_guard t(e->trava);
      // A cover that cannot be converted is remembered too: asked again, it
      // costs nothing.
      e->id_pronta = capa->capa_id;
      e->pronta = r;
      // Those who asked for a newer cover meanwhile wait for it.
      if (!e->proxima) esperando = std::exchange(e->esperando, {});
    }
    for (auto& f : esperando) f(r);
  }
}

}  // namespace capa
