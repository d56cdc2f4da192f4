#pragma once
// A system service that may not be there yet, or may go away: a thread of
// its own looks for it, waiting longer after each attempt that fails (1 s,
// 2 s, 4 s … up to 30 s), and holds the one found until it stops working;
// then it is looked for again. Callers only ever read what is held, so
// neither the UI thread nor the tick waits for a service that does not answer.
// A service reached through a path (a device node, a socket) is not looked
// for while that path is missing: the search sleeps until it appears.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "plataforma/linux/vigia_caminho.h"

namespace plataforma::nativo {

// The wait after `falhas` attempts in a row failed: `base` doubled each
// time, never above `teto`, and never less than a few milliseconds, so a
// zero base does not spin.
inline std::chrono::milliseconds espera_procura(int falhas, std::chrono::milliseconds base,
                                                std::chrono::milliseconds teto = std::chrono::seconds(30)) {
  constexpr std::chrono::milliseconds minimo{20};
  auto e = std::max(base, minimo);
  for (int i = 0; i < falhas && e < teto; ++i) e *= 2;
  return std::min(e, std::max(teto, minimo));
}

template <typename T>
class Procura {
 public:
  struct Passos {
    // One attempt; null when the service does not answer. It may wait (it
    // runs on the search's own thread), and it writes its own line when it
    // finds the service, since only it knows what it found.
    std::function<std::shared_ptr<T>()> abrir;
    // Whether the service held still works; a cheap read, called by readers.
    std::function<bool(T&)> viva = [](T&) { return true; };
    std::string servico;  // the log lines' subject ("áudio")
    std::string ausente;  // written once when the first attempt fails
    std::string perdido;  // written once when the held service stops working
    std::chrono::milliseconds base{1000};
    // The path without which no attempt can succeed; empty: none.
    std::filesystem::path caminho = {};
  };

  explicit Procura(Passos p) : p_(std::move(p)) {
    thread_ = std::thread([this] { procurar(); });
  }
  ~Procura() {
    {
      std::lock_guard g(m_);
      parar_ = true;
    }
    parada_.sinalizar();
    cv_.notify_all();
    thread_.join();
  }
  Procura(const Procura&) = delete;
  Procura& operator=(const Procura&) = delete;

  // What is held now (null: nothing yet, or it stopped working); never waits.
  std::shared_ptr<T> atual() {
    std::unique_lock g(m_);
    if (atual_ && !p_.viva(*atual_)) {
      atual_.reset();
      g.unlock();
      linha(p_.perdido);
      cv_.notify_all();
      return nullptr;
    }
    return atual_;
  }

  // Waits at most `prazo` for a service to be held, or for the attempt under
  // way (or the next) to fail.
  std::shared_ptr<T> aguardar(std::chrono::milliseconds prazo) {
    std::unique_lock g(m_);
    const uint64_t antes = falhas_vistas_;
    cv_.wait_for(g, prazo, [&] { return atual_ != nullptr || parar_ || falhas_vistas_ != antes; });
    g.unlock();
    return atual();
  }

 private:
  void linha(const std::string& texto) const {
    if (!texto.empty()) std::fprintf(stderr, "%s: %s\n", p_.servico.c_str(), texto.c_str());
  }

  void procurar() {
    int falhas = 0;
    bool avisado = false;
    std::unique_lock g(m_);
    while (!parar_) {
      if (atual_) {
        // A reader that finds it lost wakes this thread; nobody else needs
        // to know sooner, so a held service costs no wake-ups.
        cv_.wait(g, [&] { return parar_ || !atual_; });
        if (!atual_) {
          falhas = 0;
          avisado = true;  // the loss was the line
        }
        continue;
      }
      g.unlock();
      auto achado = p_.abrir();
      g.lock();
      if (achado) {
        atual_ = std::move(achado);
        falhas = 0;
        cv_.notify_all();
        continue;
      }
      if (!avisado) linha(p_.ausente);
      avisado = true;
      ++falhas_vistas_;
      cv_.notify_all();
      if (!p_.caminho.empty()) {
        g.unlock();
        const FimVigia fim = esperar_caminho(p_.caminho, parada_);
        g.lock();
        if (fim == FimVigia::apareceu) {
          falhas = 0;
          continue;
        }
        if (fim == FimVigia::parada) break;
      }
      cv_.wait_for(g, espera_procura(falhas, p_.base), [&] { return parar_; });
      ++falhas;
    }
  }

  const Passos p_;
  Parada parada_;
  std::mutex m_;
  std::condition_variable cv_;
  std::shared_ptr<T> atual_;
  uint64_t falhas_vistas_ = 0;
  bool parar_ = false;
  std::thread thread_;
};

}  // namespace plataforma::nativo
