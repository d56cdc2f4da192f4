/*
 * Supplies the monotonic clock, the wall clock and the waits of RelogioNativo. Monotonic readings
 * count from a process-wide origin and don't follow changes of the system's time, as the wall
 * clock readings do.
 */
#include <ctime>
#include <thread>

#include "plataforma/linux/nativo.h"

namespace plataforma::nativo {

namespace {
std::chrono::steady_clock::time_point base_monotonica() {
  static const auto base = std::chrono::steady_clock::now();
  return base;
}
}  // namespace

Instante RelogioNativo::monotonico() {
  const auto d = std::chrono::steady_clock::now() - base_monotonica();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return {static_cast<uint64_t>(ns / 1'000'000'000), static_cast<uint32_t>(ns % 1'000'000'000)};
}

int64_t RelogioNativo::ticks_desde_1601() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // In units of 100 ns: at the Unix epoch the clock terms are zero and the constant alone remains;
  // one second later the result is 10'000'000 greater.
  return static_cast<int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100 + 116'444'736'000'000'000;
}

HoraLocal RelogioNativo::hora_local() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  return {t.tm_year + 1900,
          t.tm_mon + 1,
          t.tm_mday,
          t.tm_hour,
          t.tm_min,
          t.tm_sec,
          static_cast<int>(ts.tv_nsec / 1'000'000)};
}

void RelogioNativo::dormir(std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }

bool RelogioNativo::esperar(std::unique_lock<std::mutex>& trava, std::condition_variable& sinal,
                            std::chrono::nanoseconds prazo, const std::function<bool()>& pronto) {
  const auto agora = std::chrono::steady_clock::now();
  // A deadline past the clock's range waits without one.
  if (prazo > std::chrono::steady_clock::time_point::max() - agora) {
    sinal.wait(trava, pronto);
    return true;
  }
  // Returns what `pronto` says when the wait ends, so false means the deadline passed with it
  // still unmet. `pronto` runs with `trava` held.
  return sinal.wait_until(trava, agora + prazo, pronto);
}

}  // namespace plataforma::nativo
