// The 33 ms meters over a real sound server: a private pulseaudio with fifty
// playing streams, so fifty sessions, each with its peak stream. One pass is
// what the meters timer asks of the engine: eight channel peaks, the master's
// level in dB and the microphone's volume and mute. Beside it, a rescan with
// nothing changed, which the server's events let skip the enumeration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "nucleo/audio/motor.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/controlador/alvos.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/pulse.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/servidor_pulse.h"

namespace {

constexpr int fluxos = 50;

struct Cena {
  apoio::ServidorPulse servidor;
  std::optional<plataforma::nativo::ServicosPulse> servicos;
  audio::MotorAudio motor;
  bool pronta = false;

  Cena() {
    if (!apoio::ServidorPulse::existe() || !servidor.iniciar()) return;
    plataforma::nativo::OpcoesPulse o;
    o.servidor = servidor.endereco();
    o.prazo_chamada = std::chrono::seconds(2);
    servicos = plataforma::nativo::criar_servicos_pulse(o);
    if (!servicos) return;
    for (int i = 0; i < fluxos; ++i) servidor.tocar("saida_a", i % 2 ? 440 : 660);
    plataforma::Sistema s;
    s.audio = servicos->audio;
    s.processos = std::make_shared<plataforma::nativo::ProcessosLinux>(nullptr, true);
    motor = audio::MotorAudio(s);
    pronta = apoio::ate(
        [&] {
          audio::atualizar_sessoes(motor);
          return motor.medidores.size() >= fluxos;
        },
        std::chrono::seconds(60));
  }
};

Cena& cena() {
  static Cena c;
  return c;
}

void BM_MedidoresServidorReal(benchmark::State& estado) {
  auto& c = cena();
  if (!c.pronta) {
    estado.SkipWithError("sem servidor pulseaudio");
    return;
  }
  const std::string alvos[8] = {"master",       "mic",  "app:pacat", "app:pacat",
                                "app:#sistema", "foco", "app:pacat", "app:nada"};
  canais::Alvo lidos[8];
  for (std::size_t i = 0; i < 8; ++i) lidos[i] = canais::ler_alvo(alvos[i]);
  const std::optional<std::string> foco = "pacat";
  for (auto _ : estado) {
    float soma = 0;
    for (const auto& a : lidos) soma += audio::nivel_pico_alvo(c.motor, controlador::resolver_com_foco(a, foco));
    benchmark::DoNotOptimize(soma);
    benchmark::DoNotOptimize(audio::nivel_db_endpoint(c.motor.vol_saida));
    benchmark::DoNotOptimize(audio::ler_volume_endpoint(c.motor.vol_entrada));
  }
  estado.counters["sessoes"] = static_cast<double>(c.motor.sessoes.size());
}
BENCHMARK(BM_MedidoresServidorReal)->Unit(benchmark::kMicrosecond);

void BM_RescanServidorReal(benchmark::State& estado) {
  auto& c = cena();
  if (!c.pronta) {
    estado.SkipWithError("sem servidor pulseaudio");
    return;
  }
  for (auto _ : estado) {
    audio::atualizar_sessoes(c.motor);
    benchmark::DoNotOptimize(c.motor.sessoes.data());
  }
}
BENCHMARK(BM_RescanServidorReal)->Unit(benchmark::kMicrosecond);

}  // namespace
