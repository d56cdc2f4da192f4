#pragma once
// Unbounded multi-producer, single-consumer channel. Sending never blocks;
// a send fails only when the receiver is gone. The receiver sees the end of
// the channel once every sender is gone and the queue is empty.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "nucleo/plataforma/relogio.h"

namespace comum {

namespace detalhe {
template <typename T>
struct EstadoCanal {
  std::mutex trava;
  std::condition_variable sinal;
  std::deque<T> fila;
  int emissores = 0;
  bool receptor_vivo = true;
};
}  // namespace detalhe

template <typename T>
class EmissorFraco;

template <typename T>
class Emissor {
 public:
  Emissor() = default;
  explicit Emissor(std::shared_ptr<detalhe::EstadoCanal<T>> e) : estado_(std::move(e)) { somar(1); }
  Emissor(const Emissor& o) : estado_(o.estado_) { somar(1); }
  Emissor(Emissor&& o) noexcept : estado_(std::move(o.estado_)) {}
  Emissor& operator=(Emissor o) noexcept {
    std::swap(estado_, o.estado_);
    return *this;
  }
  ~Emissor() { somar(-1); }

  // False when the receiver no longer exists; the value is dropped.
  bool enviar(T valor) const {
    if (!estado_) return false;
    {
      std::lock_guard g(estado_->trava);
      if (!estado_->receptor_vivo) return false;
      estado_->fila.push_back(std::move(valor));
    }
    estado_->sinal.notify_one();
    return true;
  }
  bool valido() const { return static_cast<bool>(estado_); }

 private:
  friend class EmissorFraco<T>;
  void somar(int d) {
    if (!estado_) return;
    {
      std::lock_guard g(estado_->trava);
      estado_->emissores += d;
    }
    if (d < 0) estado_->sinal.notify_all();
  }
  std::shared_ptr<detalhe::EstadoCanal<T>> estado_;
};

// A sender that does not count as one: the receiver still sees the end of
// the channel when every real sender is gone, and sending then fails.
template <typename T>
class EmissorFraco {
 public:
  EmissorFraco() = default;
  explicit EmissorFraco(const Emissor<T>& e) : estado_(e.estado_) {}
  bool enviar(T valor) const {
    const auto e = estado_.lock();
    if (!e) return false;
    {
      std::lock_guard g(e->trava);
      if (!e->receptor_vivo || e->emissores == 0) return false;
      e->fila.push_back(std::move(valor));
    }
    e->sinal.notify_one();
    return true;
  }

 private:
  std::weak_ptr<detalhe::EstadoCanal<T>> estado_;
};

template <typename T>
class Receptor {
 public:
  Receptor() = default;
  explicit Receptor(std::shared_ptr<detalhe::EstadoCanal<T>> e) : estado_(std::move(e)) {}
  Receptor(const Receptor&) = delete;
  Receptor& operator=(const Receptor&) = delete;
  Receptor(Receptor&&) noexcept = default;
  Receptor& operator=(Receptor&& o) noexcept {
    fechar();
    estado_ = std::move(o.estado_);
    return *this;
  }
  ~Receptor() { fechar(); }

  std::optional<T> tentar_receber() {
    if (!estado_) return std::nullopt;
    std::lock_guard g(estado_->trava);
    return retirar();
  }

  // Blocks until a value arrives; nothing once every sender is gone.
  std::optional<T> receber() {
    if (!estado_) return std::nullopt;
    std::unique_lock g(estado_->trava);
    estado_->sinal.wait(g, [&] { return !estado_->fila.empty() || estado_->emissores == 0; });
    return retirar();
  }

  // Waits at most `prazo` on the given clock (virtual in tests); nothing on
  // time-out or when every sender is gone.
  std::optional<T> receber_por(plataforma::Relogio& relogio, std::chrono::nanoseconds prazo) {
    if (!estado_) return std::nullopt;
    std::unique_lock g(estado_->trava);
    relogio.esperar(g, estado_->sinal, prazo, [&] { return !estado_->fila.empty() || estado_->emissores == 0; });
    return retirar();
  }

  bool sem_emissores() const {
    if (!estado_) return true;
    std::lock_guard g(estado_->trava);
    return estado_->emissores == 0;
  }

  void fechar() {
    if (!estado_) return;
    std::lock_guard g(estado_->trava);
    estado_->receptor_vivo = false;
    estado_->fila.clear();
  }

 private:
  std::optional<T> retirar() {
    if (estado_->fila.empty()) return std::nullopt;
    T v = std::move(estado_->fila.front());
    estado_->fila.pop_front();
    return v;
  }
  std::shared_ptr<detalhe::EstadoCanal<T>> estado_;
};

template <typename T>
std::pair<Emissor<T>, Receptor<T>> canal() {
  auto e = std::make_shared<detalhe::EstadoCanal<T>>();
  return {Emissor<T>(e), Receptor<T>(e)};
}

}  // namespace comum
