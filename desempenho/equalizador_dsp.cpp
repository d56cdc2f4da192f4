// The equalizer's filters per period, as PipeWire's data thread runs them:
// stereo, the seven bands, 1024 frames at 48 kHz (21 ms of sound), held
// still and while a change glides.
#include "plataforma/linux/equalizador_dsp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "nucleo/equalizador/apo.h"

namespace {

using plataforma::nativo::CadeiaEq;
using plataforma::nativo::ControleBanda;
using plataforma::nativo::ControlesEq;

constexpr uint32_t quadros = 1024;

void definir(ControlesEq& c, const equalizador::GanhosEq& g) {
  const auto e = equalizador::estado_eq_sistema(true, g);
  std::vector<ControleBanda> bandas;
  for (const auto& f : e.filtros) bandas.push_back({plataforma::nativo::tipo_biquad(f.tipo), f.freq, f.q, f.ganho});
  c.definir(e.preamp, bandas);
}

void medir(benchmark::State& estado, bool deslizando) {
  ControlesEq controles;
  CadeiaEq cadeia(controles);
  cadeia.definir_taxa(48000);
  const equalizador::GanhosEq a{{"subgraves", 4}, {"graves", 3}, {"medios", -1}, {"presenca", 2}, {"agudos", 3}};
  const equalizador::GanhosEq b{{"subgraves", -2}, {"graves", -1}, {"medios", 1}, {"presenca", 4}, {"agudos", 2}};
  definir(controles, a);
  std::vector<float> esq(quadros), dir(quadros), saida_e(quadros), saida_d(quadros);
  for (uint32_t i = 0; i < quadros; ++i) {
    esq[i] = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
    dir[i] = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 97 * i / 48000.0));
  }
  const float* de[2] = {esq.data(), dir.data()};
  float* para[2] = {saida_e.data(), saida_d.data()};
  bool lado = false;
  for (auto _ : estado) {
    // A new profile every period keeps every band gliding all the time.
    if (deslizando) definir(controles, (lado = !lado) ? b : a);
    cadeia.processar(de, para, 2, quadros);
    benchmark::DoNotOptimize(saida_e.data());
    benchmark::DoNotOptimize(saida_d.data());
  }
  estado.SetItemsProcessed(static_cast<int64_t>(estado.iterations()) * quadros);
}

void BM_CadeiaParada(benchmark::State& estado) { medir(estado, false); }
BENCHMARK(BM_CadeiaParada);

void BM_CadeiaDeslizando(benchmark::State& estado) { medir(estado, true); }
BENCHMARK(BM_CadeiaDeslizando);

}  // namespace
