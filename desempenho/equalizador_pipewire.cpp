// The CPU the equalizer costs the program: the filter chain runs in the
// program's own process (PipeWire's data thread of its context), so the
// process's CPU time over a stretch of wall time is the figure. Beside it
// the same program idle: the equalizer off, nothing playing through it. A
// private PipeWire with one null sink; each iteration is 250 ms of wall
// time (eight of them), and its reported time is the CPU the process used
// in it.
#include "plataforma/linux/equalizador_pipewire.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <thread>

#include "nucleo/equalizador/apo.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/servidor_pipewire.h"

namespace {

struct Cena {
  apoio::ServidorPipewire servidor;
  std::shared_ptr<plataforma::EqualizadorSistema> eq;
  bool pronta = false;

  Cena() {
    if (!apoio::ServidorPipewire::falta().empty() || !servidor.iniciar()) return;
    eq = plataforma::nativo::criar_equalizador_pipewire();
    pronta = eq->disponivel();
  }
};

Cena& cena() {
  static Cena c;
  return c;
}

double cpu_segundos() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Iterations of 250 ms of wall time, each timed by the CPU it cost.
void medir(benchmark::State& estado) {
  double total = 0;
  int64_t n = 0;
  for (auto _ : estado) {
    const double antes = cpu_segundos();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const double usado = cpu_segundos() - antes;
    estado.SetIterationTime(usado);
    total += usado;
    ++n;
  }
  estado.counters["cpu_%"] = n ? 100 * total / (0.25 * static_cast<double>(n)) : 0;
}

void BM_ProgramaParado(benchmark::State& estado) {
  auto& c = cena();
  if (!c.pronta) {
    estado.SkipWithError("sem PipeWire");
    return;
  }
  c.eq->aplicar(equalizador::estado_eq_sistema(false, {}));
  medir(estado);
}
BENCHMARK(BM_ProgramaParado)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void BM_CadeiaComDoisFluxos(benchmark::State& estado) {
  auto& c = cena();
  if (!c.pronta) {
    estado.SkipWithError("sem PipeWire");
    return;
  }
  c.eq->aplicar(equalizador::estado_eq_sistema(true, {{"graves", 4}, {"medios", -3}, {"agudos", 6}}));
  const pid_t a = c.servidor.tocar({440}, 60), b = c.servidor.tocar({1000, 100}, 60);
  if (apoio::ate([&] { return c.servidor.entradas_de("pravex_eq") == "pacat"; }) &&
      c.servidor.entradas_de("dispositivo") == "pravex_eq_saida")
    medir(estado);
  else
    estado.SkipWithError("os fluxos não passaram pelo equalizador");
  c.servidor.parar_tocador(a);
  c.servidor.parar_tocador(b);
  c.eq->aplicar(equalizador::estado_eq_sistema(false, {}));
}
BENCHMARK(BM_CadeiaComDoisFluxos)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
