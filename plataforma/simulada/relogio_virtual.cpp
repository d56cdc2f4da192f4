/*
 * Derives three clocks from one atomic nanosecond counter, nanos_. The monotonic time is the
 * counter split into seconds and nanoseconds, while the 1601 ticks and the local time each add it
 * to a base of their own. Moving the counter, by avancar, definir_monotonico or a sleep that
 * advances, therefore moves all three at once.
 */
#include "plataforma/simulada/relogio_virtual.h"

#include <ctime>
#include <thread>

namespace plataforma::simulada {

Instante RelogioVirtual::monotonico() {
  const auto n = nanos_.load();
  return {static_cast<uint64_t>(n / 1'000'000'000), static_cast<uint32_t>(n % 1'000'000'000)};
}

int64_t RelogioVirtual::ticks_desde_1601() { return ticks_base_.load() + nanos_.load() / 100; }

HoraLocal RelogioVirtual::hora_local() {
  std::lock_guard g(trava_hora_);
  std::tm t{};
  t.tm_year = hora_base_.ano - 1900;
  t.tm_mon = hora_base_.mes - 1;
  t.tm_mday = hora_base_.dia;
  t.tm_hour = hora_base_.hora;
  t.tm_min = hora_base_.minuto;
  t.tm_sec = hora_base_.segundo;
  // With the base at 09:05:02.000 and 61.5 virtual seconds gone by, ms is 61500: tm_sec becomes
  // 63, timegm carries it to 09:06:03, and 500 ms remain. Using the UTC pair of calls keeps the
  // machine's time zone and daylight saving out of the result.
  const int64_t ms = hora_base_.milissegundo + (nanos_.load() - nanos_na_hora_base_) / 1'000'000;
  t.tm_sec += static_cast<int>(ms / 1000);
  time_t s = timegm(&t);
  std::tm r{};
  gmtime_r(&s, &r);
  return {r.tm_year + 1900, r.tm_mon + 1, r.tm_mday, r.tm_hour, r.tm_min, r.tm_sec, static_cast<int>(ms % 1000)};
}

void RelogioVirtual::dormir(std::chrono::nanoseconds d) {
  if (dormir_avanca_) {
    avancar(d);
    return;
  }
  const auto alvo = nanos_.load() + d.count();
  while (nanos_.load() < alvo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool RelogioVirtual::esperar(std::unique_lock<std::mutex>& trava, std::condition_variable& sinal,
                             std::chrono::nanoseconds prazo, const std::function<bool()>& pronto) {
  const auto agora = nanos_.load();
  // A huge prazo such as nanoseconds::max() would overflow when added to agora, so it becomes a
  // deadline at INT64_MAX.
  const bool sem_prazo = prazo.count() > INT64_MAX - agora;
  const auto alvo = sem_prazo ? INT64_MAX : agora + prazo.count();
  // Virtual time moves from other threads without touching `sinal`, so look
  // again every few real milliseconds.
  while (!pronto()) {
    // Checked after pronto, so a condition that already holds wins even with a zero prazo.
    if (nanos_.load() >= alvo) return false;
    sinal.wait_for(trava, std::chrono::milliseconds(2));
  }
  return true;
}

void RelogioVirtual::avancar(std::chrono::nanoseconds d) { nanos_ += d.count(); }

void RelogioVirtual::definir_monotonico(Instante i) {
  nanos_ = static_cast<int64_t>(i.segundos) * 1'000'000'000 + i.nanos;
}

// Subtracts the time already elapsed, so that ticks_desde_1601 returns exactly `ticks` at this
// moment and counts on from there.
void RelogioVirtual::definir_ticks_1601(int64_t ticks) { ticks_base_ = ticks - nanos_.load() / 100; }

void RelogioVirtual::definir_hora_local(HoraLocal h) {
  std::lock_guard g(trava_hora_);
  hora_base_ = h;
  nanos_na_hora_base_ = nanos_.load();
}

}  // namespace plataforma::simulada
