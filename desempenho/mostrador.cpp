// One frame of the volume overlay: the whole picture a pot turn redraws
// (at most every 33 ms), in both card styles and at high-DPI scales. Each
// case runs as it was first drawn (Anterior), as it was drawn while every
// frame copied the whole canvases (Inteiro) and as it is drawn now, with the
// value changing every frame as it does under a turning pot; all must give
// the same bytes. The third argument, when not 0, is a pause in milliseconds
// before each frame, as the overlay's coalescing leaves: the frame then finds
// its memory out of the caches, which is what the running program pays. Only
// the frame is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "mostrador_anterior.h"
#include "mostrador_quadro_inteiro.h"
#include "nucleo/mostrador/desenho.h"

namespace {

// A stand-in for the platform's text renderer: a solid box per character.
mostrador::MascaraTexto caixas(std::string_view t, std::string_view, int h, int) {
  mostrador::MascaraTexto m;
  m.largura = std::max<size_t>(t.size() * size_t(h) / 2, 1);
  m.altura = size_t(std::max(h, 1));
  m.cobertura.assign(m.largura * m.altura, 255);
  return m;
}

struct Caso {
  mostrador::EstiloMostrador estilo;
  mostrador::EstadoMostrador estado;
  ImagemRgba icone;
};

Caso caso(const benchmark::State& st) {
  Caso c;
  const float escala = float(st.range(1)) / 100;
  c.estilo.barra = st.range(0) != 0;
  c.estilo.cinza_inicio = {79, 81, 128};
  c.estilo.cinza_fim = {96, 88, 132};
  c.estado = {true, 96, "master", {}, escala, false};
  c.icone = mostrador::desenhar_glifo(uint32_t(34 * escala), "A", "Segoe UI", 0.46, caixas);
  return c;
}

void BM_QuadroMostradorAnterior(benchmark::State& st) {
  Caso c = caso(st);
  int32_t v = 0;
  for (auto _ : st) {
    c.estado.valor = v = (v + 7) % 128;
    benchmark::DoNotOptimize(mostrador::anterior::desenhar_mostrador(c.estado, c.estilo, c.icone, caixas));
  }
}

// Frames of the current drawing (or of the whole-canvas one) in a kept cache,
// each timed alone.
template <bool inteiro>
void quadros(benchmark::State& st, Caso& c) {
  const auto pausa = std::chrono::milliseconds(st.range(2));
  mostrador::CacheMostrador cache;
  mostrador::quadro_inteiro::CacheMostrador cache_inteiro;
  int32_t v = 0;
  for (auto _ : st) {
    c.estado.valor = v = (v + 7) % 128;
    if (pausa.count() > 0) std::this_thread::sleep_for(pausa);
    const auto inicio = std::chrono::steady_clock::now();
    if constexpr (inteiro)
      benchmark::DoNotOptimize(
          mostrador::quadro_inteiro::desenhar_mostrador(c.estado, c.estilo, c.icone, caixas, cache_inteiro));
    else
      benchmark::DoNotOptimize(mostrador::desenhar_mostrador(c.estado, c.estilo, c.icone, caixas, cache));
    st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
  }
}

void BM_QuadroMostradorInteiro(benchmark::State& st) {
  Caso c = caso(st);
  quadros<true>(st, c);
}

void BM_QuadroMostrador(benchmark::State& st) {
  Caso c = caso(st);
  mostrador::CacheMostrador cache;
  mostrador::quadro_inteiro::CacheMostrador cache_inteiro;
  // Both themes, through the values, muted and not: each frame follows the
  // one before it in the same cache, as a turning pot draws them. Once per
  // style and scale: the pause changes nothing drawn.
  for (bool claro : {true, false}) {
    if (st.range(2) != 0) break;
    c.estilo.tema_claro = claro;
    for (int32_t v : {0, 1, 17, 34, 51, 64, 85, 102, 119, 126, 127}) {
      for (bool mudo : {false, true}) {
        c.estado.valor = v;
        c.estado.mudo = mudo;
        const ImagemRgba agora = mostrador::desenhar_mostrador(c.estado, c.estilo, c.icone, caixas, cache);
        if (agora.pixels != mostrador::anterior::desenhar_mostrador(c.estado, c.estilo, c.icone, caixas).pixels ||
            agora.pixels !=
                mostrador::quadro_inteiro::desenhar_mostrador(c.estado, c.estilo, c.icone, caixas, cache_inteiro)
                    .pixels) {
          st.SkipWithError("o quadro difere do desenho anterior");
          return;
        }
      }
    }
  }
  c.estado.mudo = false;
  quadros<false>(st, c);
}

#define CASOS(b)                       \
  BENCHMARK(b)                         \
      ->ArgNames({"barra", "escala%"}) \
      ->Args({0, 100})                 \
      ->Args({1, 100})                 \
      ->Args({0, 150})                 \
      ->Args({1, 150})                 \
      ->Unit(benchmark::kMillisecond)
CASOS(BM_QuadroMostradorAnterior);

// Inteiro and today's, back to back and after a pause.
#define CASOS_PAUSA(b)                             \
  BENCHMARK(b)                                     \
      ->ArgNames({"barra", "escala%", "pausa_ms"}) \
      ->ArgsProduct({{0, 1}, {100, 200}, {0}})     \
      ->UseManualTime()                            \
      ->Unit(benchmark::kMillisecond);             \
  BENCHMARK(b)                                     \
      ->ArgNames({"barra", "escala%", "pausa_ms"}) \
      ->ArgsProduct({{0, 1}, {100, 200}, {30}})    \
      ->Iterations(40)                             \
      ->UseManualTime()                            \
      ->Unit(benchmark::kMillisecond)
CASOS_PAUSA(BM_QuadroMostradorInteiro);
CASOS_PAUSA(BM_QuadroMostrador);

void BM_LadrilhoGlifo(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(mostrador::desenhar_glifo(51, "A", "Segoe UI", 0.46, caixas));
}
BENCHMARK(BM_LadrilhoGlifo)->Unit(benchmark::kMicrosecond);

}  // namespace
