// The widget frame's hot raster operations at the widget's sizes. The same
// operations on the same inputs run in Pillow from desempenho/pil_lado_a_lado.py,
// which also runs this program and prints the ratios.
#include "nucleo/pil/pil.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include "nucleo/modo_view/desenho.h"

namespace {

// Deterministic bytes, the same formula as the side-by-side script.
ImagemPil entrada(size_t w, size_t h, size_t c) {
  std::vector<uint8_t> b(w * h * c);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((i * 31 + (i >> 7) * 17) & 255);
  return pil::imagem_de_bytes(std::move(b), w, h, c);
}

void BM_BrilhoDesfocado(benchmark::State& st) {
  const ImagemPil mascara = entrada(398, 398, 1);
  for (auto _ : st) benchmark::DoNotOptimize(modo_view::brilho_desfocado(mascara, 8, 2.0, 398, 398));
}
BENCHMARK(BM_BrilhoDesfocado)->Unit(benchmark::kMicrosecond);

// The blur alone on a full mask, as the ring's glow and the overlay's shadow
// use it.
void BM_Desfocar(benchmark::State& st) {
  const ImagemPil mascara = entrada(398, 398, 1);
  for (auto _ : st) benchmark::DoNotOptimize(pil::desfocar(mascara, 2.0));
}
BENCHMARK(BM_Desfocar)->Unit(benchmark::kMicrosecond);

void BM_MapaDeCoresAmpliado(benchmark::State& st) {
  const ImagemPil mapa = entrada(48, 48, 4);
  for (auto _ : st) benchmark::DoNotOptimize(pil::redimensionar(mapa, 398, 398));
}
BENCHMARK(BM_MapaDeCoresAmpliado)->Unit(benchmark::kMicrosecond);

void BM_CapaReduzida(benchmark::State& st) {
  const ImagemPil capa = entrada(1000, 1000, 4);
  for (auto _ : st) benchmark::DoNotOptimize(pil::redimensionar(capa, 170, 170));
}
BENCHMARK(BM_CapaReduzida)->Unit(benchmark::kMicrosecond);

void BM_CapaGirada(benchmark::State& st) {
  const ImagemPil capa = entrada(340, 340, 4);
  for (auto _ : st) benchmark::DoNotOptimize(pil::girar(capa, 17.3));
}
BENCHMARK(BM_CapaGirada)->Unit(benchmark::kMicrosecond);

// In place, as the frame composites its layers; the destination is restored
// from a copy each round.
void BM_Composicao(benchmark::State& st) {
  const ImagemPil fundo = entrada(782, 398, 4);
  const ImagemPil camada = entrada(782, 398, 4);
  ImagemPil destino = fundo;
  for (auto _ : st) {
    std::copy(fundo.bytes.begin(), fundo.bytes.end(), destino.bytes.begin());
    pil::colar(destino, camada, 0, 0);
    benchmark::DoNotOptimize(destino.bytes.data());
  }
}
BENCHMARK(BM_Composicao)->Unit(benchmark::kMicrosecond);

}  // namespace
