// The channels' volume pictures as the window's refresh draws them on a
// cache miss: the ring at the strip, home-card and Microfone-page sizes, and
// the slider at its three sizes.
#include <benchmark/benchmark.h>

#include "nucleo/graficos/tema.h"
#include "nucleo/graficos/volume.h"

namespace {

void BM_Anel(benchmark::State& st) {
  const graficos::PedidoVolume p{uint32_t(st.range(0)), 96, true, false, 80};
  for (auto _ : st) benchmark::DoNotOptimize(graficos::desenhar_anel(graficos::tema_pravex, p));
}
BENCHMARK(BM_Anel)->Arg(100)->Arg(140)->Arg(240)->Unit(benchmark::kMicrosecond);

void BM_Deslizante(benchmark::State& st) {
  const graficos::PedidoVolume p{uint32_t(st.range(0)), 96, true, false, 80};
  for (auto _ : st) benchmark::DoNotOptimize(graficos::desenhar_deslizante(graficos::tema_escuro, p));
}
BENCHMARK(BM_Deslizante)->Arg(100)->Arg(140)->Arg(240)->Unit(benchmark::kMicrosecond);

}  // namespace
