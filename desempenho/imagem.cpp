// Image primitives on the cover path.
#include <benchmark/benchmark.h>

#include "imagem/redimensionar.h"

namespace {

ImagemRgba capa_1000() {
  ImagemRgba img;
  img.largura = img.altura = 1000;
  img.pixels.resize(1000 * 1000 * 4);
  uint32_t s = 7;
  for (auto& p : img.pixels) {
    s = s * 1103515245u + 12345u;
    p = uint8_t(s >> 16);
  }
  return img;
}

void BM_RedimensionarCapa1000Para360(benchmark::State& estado) {
  const ImagemRgba img = capa_1000();
  for (auto _ : estado) benchmark::DoNotOptimize(imagem::redimensionar(img, 360, 360));
}
BENCHMARK(BM_RedimensionarCapa1000Para360)->Unit(benchmark::kMillisecond);

}  // namespace
