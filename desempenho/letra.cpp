// Text drawing of the lyric assets: one lyric line laid out into word masks,
// and the measuring and rasterising under it, with the embedded font.
#include <benchmark/benchmark.h>

#include "nucleo/letra/layout.h"

namespace {

letra::CacheFontes& cache() {
  static letra::CacheFontes c(nullptr, nullptr);
  return c;
}

void BM_RenderizarLinha(benchmark::State& estado) {
  const auto tam = static_cast<float>(estado.range(0));
  for (auto _ : estado) {
    auto r = letra::renderizar_texto(cache(), "Inter", true, 900, 160, tam,
                                     "Quando a noite cai e a cidade dorme, eu ainda penso em você", "centro");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RenderizarLinha)->Arg(24)->Arg(48);

void BM_MedirTexto(benchmark::State& estado) {
  const auto face = letra::fonte_por_nome(cache(), "Inter");
  for (auto _ : estado) benchmark::DoNotOptimize(letra::medir_texto(*face, 32, "Quando a noite cai e a cidade dorme"));
}
BENCHMARK(BM_MedirTexto);

}  // namespace
