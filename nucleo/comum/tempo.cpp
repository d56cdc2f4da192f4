/*
 * Turns clock readings into seconds held in doubles, and adds millisecond delays to monotonic
 * instants with saturation at the top of the range.
 */
#include "nucleo/comum/tempo.h"

#include <limits>

namespace tempo {

namespace {
constexpr int64_t ticks_1601_a_1970 = 116'444'736'000'000'000;
constexpr int64_t ticks_por_segundo = 10'000'000;
constexpr uint32_t nanos_por_segundo = 1'000'000'000;
}  // namespace

double agora_mono(plataforma::Relogio& relogio) {
  const auto i = relogio.monotonico();
  return static_cast<double>(i.segundos) + static_cast<double>(i.nanos) / 1e9;
}

double agora_relogio(plataforma::Relogio& relogio) {
  const int64_t ticks = relogio.ticks_desde_1601();
  if (ticks < ticks_1601_a_1970) return 0;
  const int64_t d = ticks - ticks_1601_a_1970;
  // Whole seconds and the rest are converted apart to keep precision; a tick is 100 ns.
  return static_cast<double>(d / ticks_por_segundo) + static_cast<double>((d % ticks_por_segundo) * 100) / 1e9;
}

plataforma::Instante somar_ms(plataforma::Instante inicio, uint64_t atraso_ms) {
  constexpr uint64_t maximo = std::numeric_limits<uint64_t>::max();
  // Past the clock's range the task is due "never" rather than wrapping
  // round to a time long gone.
  constexpr plataforma::Instante nunca{maximo, nanos_por_segundo - 1};
  const uint64_t mais = atraso_ms / 1000;
  // Compared by subtraction, since the sum itself could wrap.
  if (mais > maximo - inicio.segundos) return nunca;
  uint64_t segundos = inicio.segundos + mais;
  // With inicio.nanos below one second the sum stays under 2,000,000,000, so one carry is enough:
  // 0.6 s plus 1500 ms gives 1 s and 1,100,000,000 ns, carried to 2 s and 100,000,000 ns.
  uint32_t nanos = inicio.nanos + static_cast<uint32_t>(atraso_ms % 1000) * 1'000'000;
  if (nanos >= nanos_por_segundo) {
    if (segundos == maximo) return nunca;
    nanos -= nanos_por_segundo;
    ++segundos;
  }
  return {segundos, nanos};
}

}  // namespace tempo
