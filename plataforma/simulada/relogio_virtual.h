#pragma once
// A clock that moves only when told. Waits and sleeps end when virtual time
// reaches their deadline; with `dormir_avanca` a sleep moves time itself, so a
// single-threaded test never blocks.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "nucleo/plataforma/relogio.h"

namespace plataforma::simulada {

class RelogioVirtual final : public Relogio {
 public:
  Instante monotonico() override;
  int64_t ticks_desde_1601() override;
  HoraLocal hora_local() override;
  void dormir(std::chrono::nanoseconds d) override;
  bool esperar(std::unique_lock<std::mutex>& trava, std::condition_variable& sinal, std::chrono::nanoseconds prazo,
               const std::function<bool()>& pronto) override;
  // Virtual time moves without waking the system's waits: they look again
  // every few real milliseconds, as esperar does.
  std::chrono::nanoseconds espera_externa(std::chrono::nanoseconds prazo) override {
    return std::min<std::chrono::nanoseconds>(prazo, std::chrono::milliseconds(2));
  }

  void avancar(std::chrono::nanoseconds d);
  void definir_monotonico(Instante i);
  // Wall clock and local time move together with the monotonic clock.
  void definir_ticks_1601(int64_t ticks);
  void definir_hora_local(HoraLocal h);
  void definir_dormir_avanca(bool v) { dormir_avanca_ = v; }
  int64_t nanos() const { return nanos_.load(); }

 private:
  std::atomic<int64_t> nanos_{0};
  std::atomic<int64_t> ticks_base_{133'000'000'000'000'000};  // 2022-06 or so
  std::mutex trava_hora_;
  HoraLocal hora_base_{2026, 3, 7, 9, 5, 2, 0};
  int64_t nanos_na_hora_base_ = 0;
  std::atomic<bool> dormir_avanca_{true};
};

}  // namespace plataforma::simulada
