#pragma once
// Arithmetic on the monotonic clock's instants.
#include <chrono>

#include "nucleo/plataforma/relogio.h"

namespace midia {

inline int64_t nanos_de(plataforma::Instante i) { return int64_t(i.segundos) * 1'000'000'000 + i.nanos; }

inline plataforma::Instante instante_de(int64_t nanos) {
  if (nanos < 0) nanos = 0;
  return {uint64_t(nanos / 1'000'000'000), uint32_t(nanos % 1'000'000'000)};
}

inline plataforma::Instante somar(plataforma::Instante i, std::chrono::nanoseconds d) {
  return instante_de(nanos_de(i) + d.count());
}

// Seconds from `de` to `ate`, with fractions; negative when `ate` is earlier.
inline double segundos_entre(plataforma::Instante de, plataforma::Instante ate) {
  return double(nanos_de(ate) - nanos_de(de)) / 1e9;
}

}  // namespace midia
