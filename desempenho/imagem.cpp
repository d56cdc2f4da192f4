// Image primitives on the cover path.
#include <benchmark/benchmark.h>

#include "nucleo/capa/respostas.h"
#include "nucleo/imagem/codificar_jpeg.h"
#include "nucleo/imagem/redimensionar.h"

namespace {

// Fills the picture with repeatable noise from a fixed seed, so each run measures the same pixels.
// The 32-bit product wraps by design, and bits 16 to 23 become the byte: seed 7 steps to
// 3429651764, which gives 108.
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

// A cover seen for the first time: decode, crop, resize, median cut, diffusion.
void BM_CapaDisplayNova(benchmark::State& estado) {
  const ImagemRgba img = capa_1000();
  std::vector<uint8_t> rgb;
  // The encoder is given packed three-byte pixels, so each alpha byte is dropped: 4,000,000 bytes
  // become 3,000,000.
  for (size_t i = 0; i < img.pixels.size(); i += 4)
    rgb.insert(rgb.end(), {img.pixels[i], img.pixels[i + 1], img.pixels[i + 2]});
  midia::EstadoMidia e;
  e.app = "spotify.exe";
  e.capa = std::make_shared<const std::vector<uint8_t>>(*imagem::codificar_jpeg(rgb, 1000, 1000, 90));
  e.capa_id = 1;
  const plataforma::Sistema sistema;
  for (auto _ : estado) {
    // The cache starts empty in each iteration; declared outside the loop, it would carry one
    // call's result into the next.
    std::optional<capa::CapaDisplay> cache;
    benchmark::DoNotOptimize(capa::get_capa_display(sistema, e, cache));
  }
}
BENCHMARK(BM_CapaDisplayNova)->Unit(benchmark::kMillisecond);

}  // namespace
