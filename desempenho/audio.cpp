// The engine's hot paths: the 33 ms meters (peaks of eight channels over
// fifty sessions, all on cached objects) and a rescan of fifty sessions.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "maquina_de_teste.h"
#include "nucleo/audio/motor.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/comum/ids.h"
#include "nucleo/controlador/alvos.h"
#include "plataforma/simulada/maquina.h"

namespace {

// A simulated machine in a temporary directory with a random name, removed at the end. The engine
// is built only after the sessions exist and is scanned once here, so the timed loops start with a
// filled session list.
struct Cena {
  std::filesystem::path raiz = std::filesystem::temp_directory_path() / ("pravex-bench-" + ids::hex_aleatorio(6));
  plataforma::simulada::Maquina maquina{raiz};
  audio::MotorAudio motor;

  Cena() {
    preparar_cinquenta_sessoes(maquina);
    motor = audio::MotorAudio(maquina.sistema());
    audio::atualizar_sessoes(motor);
  }
  ~Cena() { std::filesystem::remove_all(raiz); }
};

void BM_MedidoresOitoCanais(benchmark::State& estado) {
  Cena c;
  const std::string alvos[8] = {"master",       "mic",  "app:app1.exe",  "app:app7.exe",
                                "app:#sistema", "foco", "app:app19.exe", "app:nada.exe"};
  // Parsed once, outside the timing; resolving each target against the focused app is part of the
  // measured loop.
  canais::Alvo lidos[8];
  for (std::size_t i = 0; i < 8; ++i) lidos[i] = canais::ler_alvo(alvos[i]);
  const std::optional<std::string> foco = "app3.exe";
  for (auto _ : estado) {
    float soma = 0;
    for (const auto& a : lidos) soma += audio::nivel_pico_alvo(c.motor, controlador::resolver_com_foco(a, foco));
    benchmark::DoNotOptimize(soma);
  }
}
BENCHMARK(BM_MedidoresOitoCanais);

// The first scan happened in Cena, so each timed one goes over sessions the engine has already
// met.
void BM_RescanCinquentaSessoes(benchmark::State& estado) {
  Cena c;
  for (auto _ : estado) {
    audio::atualizar_sessoes(c.motor);
    benchmark::DoNotOptimize(c.motor.sessoes.data());
  }
}
BENCHMARK(BM_RescanCinquentaSessoes);

void BM_VolumePot(benchmark::State& estado) {
  Cena c;
  const auto app5 = controlador::resolver_com_foco(canais::ler_alvo("app:app5.exe"), std::nullopt);
  float x = 0;
  for (auto _ : estado) {
    // Moves by 1/127 on each pass and returns to 0 after reaching 1, so successive writes carry
    // different volumes.
    x = x >= 1.0f ? 0.0f : x + 1.0f / 127;
    benchmark::DoNotOptimize(audio::definir_volume_alvo(c.motor, app5, x, true));
    benchmark::DoNotOptimize(audio::ler_volume_alvo(c.motor, app5));
  }
}
BENCHMARK(BM_VolumePot);

}  // namespace
