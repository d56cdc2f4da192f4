// The channels' volume pictures as the window's refresh draws them on a
// cache miss: the ring at the strip, home-card and Microfone-page sizes
// (beside the ring as it was drawn before, whose bytes it must give), and the
// slider at its three sizes.
#include <benchmark/benchmark.h>

#include "aneis_anterior.h"
#include "nucleo/graficos/tema.h"
#include "nucleo/graficos/volume.h"

namespace {

void BM_Anel(benchmark::State& st) {
  const graficos::PedidoVolume p{uint32_t(st.range(0)), 96, true, false, 80};
  for (auto _ : st) benchmark::DoNotOptimize(graficos::desenhar_anel(graficos::tema_pravex, p));
}
BENCHMARK(BM_Anel)->Arg(100)->Arg(140)->Arg(240)->Unit(benchmark::kMicrosecond);

void BM_AnelAnterior(benchmark::State& st) {
  const graficos::PedidoVolume p{uint32_t(st.range(0)), 96, true, false, 80};
  if (graficos::desenhar_anel(graficos::tema_pravex, p).pixels !=
      graficos::anterior::desenhar_anel(graficos::tema_pravex, p).pixels)
    st.SkipWithError("o anel difere do desenho anterior");
  for (auto _ : st) benchmark::DoNotOptimize(graficos::anterior::desenhar_anel(graficos::tema_pravex, p));
}
BENCHMARK(BM_AnelAnterior)->Arg(100)->Arg(140)->Arg(240)->Unit(benchmark::kMicrosecond);

void BM_Deslizante(benchmark::State& st) {
  const graficos::PedidoVolume p{uint32_t(st.range(0)), 96, true, false, 80};
  for (auto _ : st) benchmark::DoNotOptimize(graficos::desenhar_deslizante(graficos::tema_escuro, p));
}
BENCHMARK(BM_Deslizante)->Arg(100)->Arg(140)->Arg(240)->Unit(benchmark::kMicrosecond);

}  // namespace
