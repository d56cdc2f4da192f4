// One analysis step of the capture thread (about 30 a second per reader), the
// same transform through FFTW as the reference, and one meter update with its
// rendering (every 33 ms per visible meter).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "nucleo/espectro/analise.h"
#include "nucleo/vu/medidor.h"
#include "plataforma/simulada/relogio_virtual.h"

namespace {

std::vector<double> bloco() {
  std::mt19937 g(1);
  std::uniform_real_distribution<double> d(-0.5, 0.5);
  std::vector<double> x(espectro::tamanho_fft);
  for (std::size_t n = 0; n < x.size(); ++n) x[n] = d(g) + 0.3 * std::sin(2 * std::numbers::pi * 440 * n / 48000.0);
  return x;
}

void BM_passo_analise(benchmark::State& s) {
  auto a = espectro::janela_hann();
  const auto bandas = espectro::mapa_bandas(60, 48000);
  const auto x = bloco();
  for (auto _ : s) {
    auto b = espectro::barras(a, x, bandas, 0.033);
    benchmark::DoNotOptimize(b.data());
    benchmark::DoNotOptimize(espectro::grave(a, 48000, 0.033));
  }
}
BENCHMARK(BM_passo_analise);

// The transform and the magnitudes alone (no bands).
void BM_fft_propria(benchmark::State& s) {
  auto a = espectro::janela_hann();
  const auto x = bloco();
  for (auto _ : s) {
    auto b = espectro::barras(a, x, {}, 0.033);
    benchmark::DoNotOptimize(a.magnitudes.data());
  }
}
BENCHMARK(BM_fft_propria);

// The same windowed 2048-point complex transform and magnitudes with FFTW.
void BM_fftw_referencia(benchmark::State& s) {
  constexpr int N = espectro::tamanho_fft;
  auto* entrada = fftw_alloc_complex(N);
  auto* saida = fftw_alloc_complex(N);
  fftw_plan plano = fftw_plan_dft_1d(N, entrada, saida, FFTW_FORWARD, FFTW_MEASURE);
  std::vector<double> janela(N), mag(N / 2);
  for (int k = 0; k < N; ++k) janela[k] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / (N - 1));
  const auto x = bloco();
  for (auto _ : s) {
    for (int n = 0; n < N; ++n) {
      entrada[n][0] = x[n] * janela[n];
      entrada[n][1] = 0;
    }
    fftw_execute(plano);
    for (int k = 0; k < N / 2; ++k) mag[k] = std::hypot(saida[k][0], saida[k][1]);
    benchmark::DoNotOptimize(mag.data());
  }
  fftw_destroy_plan(plano);
  fftw_free(entrada);
  fftw_free(saida);
}
BENCHMARK(BM_fftw_referencia);

void BM_medidor_vu(benchmark::State& s) {
  plataforma::simulada::RelogioVirtual r;
  auto m = vu::novo_medidor(r, 500, 100, false);
  std::vector<float> barras(60);
  int passo = 0;
  for (auto _ : s) {
    for (std::size_t i = 0; i < barras.size(); ++i)
      barras[i] = static_cast<float>(0.5 + 0.5 * std::sin(0.3 * static_cast<double>(i) + 0.2 * passo));
    ++passo;
    r.avancar(std::chrono::milliseconds(33));
    benchmark::DoNotOptimize(vu::atualizar_medidor(m, r, std::span<const float>(barras), 0));
  }
}
BENCHMARK(BM_medidor_vu);

}  // namespace
