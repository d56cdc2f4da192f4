// One frame of the volume overlay: the whole picture a pot turn redraws
// (at most every 35 ms), in both card styles and at a high-DPI scale.
#include <benchmark/benchmark.h>

#include "mostrador/desenho.h"

namespace {

// A stand-in for the platform's text renderer: a solid box per character.
mostrador::MascaraTexto caixas(std::string_view t, std::string_view, int h, int) {
  mostrador::MascaraTexto m;
  m.largura = std::max<size_t>(t.size() * size_t(h) / 2, 1);
  m.altura = size_t(std::max(h, 1));
  m.cobertura.assign(m.largura * m.altura, 255);
  return m;
}

void BM_QuadroMostrador(benchmark::State& st) {
  const bool barra = st.range(0) != 0;
  const float escala = float(st.range(1)) / 100;
  mostrador::EstiloMostrador estilo;
  estilo.barra = barra;
  estilo.cinza_inicio = {79, 81, 128};
  estilo.cinza_fim = {96, 88, 132};
  const mostrador::EstadoMostrador estado{true, 96, "master", {}, escala, false};
  const ImagemRgba icone = mostrador::desenhar_glifo(uint32_t(34 * escala), "A", "Segoe UI", 0.46, caixas);
  for (auto _ : st) benchmark::DoNotOptimize(mostrador::desenhar_mostrador(estado, estilo, icone, caixas));
}
BENCHMARK(BM_QuadroMostrador)->ArgNames({"barra", "escala%"})->Args({0, 100})->Args({1, 100})->Args({0, 150})
    ->Unit(benchmark::kMillisecond);

void BM_LadrilhoGlifo(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(mostrador::desenhar_glifo(51, "A", "Segoe UI", 0.46, caixas));
}
BENCHMARK(BM_LadrilhoGlifo)->Unit(benchmark::kMicrosecond);

}  // namespace
