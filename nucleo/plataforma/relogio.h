#pragma once
// Time as the program sees it: a monotonic clock counted from a base instant,
// the wall clock in the system's 100-ns ticks since 1601, local calendar time,
// sleeping and timed waits. Tests use the virtual clock, so rules of seconds
// are tested without waiting.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace plataforma {

struct Instante {
  uint64_t segundos = 0;
  uint32_t nanos = 0;  // below 1'000'000'000
  friend auto operator<=>(const Instante&, const Instante&) = default;
};

struct HoraLocal {
  int ano = 1970, mes = 1, dia = 1, hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
};

class Relogio {
 public:
  virtual ~Relogio() = default;
  // Since the clock's base instant (the first call for the real clock).
  virtual Instante monotonico() = 0;
  // 100-ns ticks since 1601-01-01 00:00 UTC; may be before 1970.
  virtual int64_t ticks_desde_1601() = 0;
  virtual HoraLocal hora_local() = 0;
  virtual void dormir(std::chrono::nanoseconds d) = 0;
  // Waits on `sinal` (with `trava` held) until `pronto` or until `prazo` has
  // passed on this clock. Returns pronto().
  virtual bool esperar(std::unique_lock<std::mutex>& trava, std::condition_variable& sinal,
                       std::chrono::nanoseconds prazo, const std::function<bool()>& pronto) = 0;
  // How long a wait on something of the system (a socket, a descriptor) may
  // last for its waiter to notice that `prazo` of this clock has passed.
  virtual std::chrono::nanoseconds espera_externa(std::chrono::nanoseconds prazo) { return prazo; }
};

}  // namespace plataforma
