// The engine's hot paths: the 33 ms meters (peaks of eight channels over
// fifty sessions, all on cached objects) and a rescan of fifty sessions.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "audio/motor.h"
#include "comum/ids.h"
#include "plataforma/simulada/maquina.h"

namespace {

struct Cena {
  std::filesystem::path raiz = std::filesystem::temp_directory_path() / ("pravex-bench-" + ids::hex_aleatorio(6));
  plataforma::simulada::Maquina maquina{raiz};
  audio::MotorAudio motor;

  Cena() {
    auto& a = maquina.audio();
    a.adicionar(plataforma::Fluxo::saida, "{s}.{1}", "Saída").pico = 0.4f;
    a.definir_padrao(plataforma::Fluxo::saida, "{s}.{1}");
    a.adicionar(plataforma::Fluxo::entrada, "{e}.{1}", "Microfone").pico = 0.1f;
    a.definir_padrao(plataforma::Fluxo::entrada, "{e}.{1}");
    for (uint32_t i = 0; i < 50; ++i) {
      const uint32_t pid = i == 0 ? 0 : 1000 + i;
      auto& s = a.adicionar_sessao("{s}.{1}", pid, i % 3 ? plataforma::sessao_ativa : plataforma::sessao_inativa);
      s.pico = static_cast<float>(i) / 50.0f;
      if (pid)
        maquina.processos().adicionar(
            pid, "C:\\Apps\\app" + std::to_string(i % 20) + "\\app" + std::to_string(i % 20) + ".exe");
    }
    motor = audio::MotorAudio(maquina.sistema());
    audio::atualizar_sessoes(motor);
  }
  ~Cena() { std::filesystem::remove_all(raiz); }
};

void BM_MedidoresOitoCanais(benchmark::State& estado) {
  Cena c;
  const std::string alvos[8] = {"master",       "mic",  "app:app1.exe",  "app:app7.exe",
                                "app:#sistema", "foco", "app:app19.exe", "app:nada.exe"};
  for (auto _ : estado) {
    float soma = 0;
    for (const auto& a : alvos) soma += audio::nivel_pico_alvo(c.motor, a, std::string("app3.exe"));
    benchmark::DoNotOptimize(soma);
  }
}
BENCHMARK(BM_MedidoresOitoCanais);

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
  float x = 0;
  for (auto _ : estado) {
    x = x >= 1.0f ? 0.0f : x + 1.0f / 127;
    benchmark::DoNotOptimize(audio::definir_volume_alvo(c.motor, "app:app5.exe", x, true));
    benchmark::DoNotOptimize(audio::ler_volume_alvo(c.motor, "app:app5.exe"));
  }
}
BENCHMARK(BM_VolumePot);

}  // namespace
