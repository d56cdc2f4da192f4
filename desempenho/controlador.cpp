// One controller tick with eight channels moving (four pots, four extra
// channels) over fifty audio sessions: the MIDI queue drained, soft
// take-over, the batched writes at the end of the tick. And the phone's
// reply to a command, as its text, with the equalizer's gains still or
// changing at each reply; and each command of the phone's mixed load as the
// bridge answers it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "maquina_de_teste.h"
#include "nucleo/comum/ids.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/comandos.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tique.h"
#include "nucleo/json/escrita.h"
#include "plataforma/simulada/maquina.h"

namespace {

struct Cena {
  std::filesystem::path raiz = std::filesystem::temp_directory_path() / ("pravex-bench-" + ids::hex_aleatorio(6));
  plataforma::simulada::Maquina maquina{raiz};
  std::optional<controlador::Montagem> m;

  Cena() {
    preparar_cinquenta_sessoes(maquina);
    auto cfg = config::carregar(maquina.arquivos(), "C:\\nada\\config.json");
    cfg["canais"] = {"master", "app:app1.exe", "app:app7.exe", "mic"};
    cfg["extras"] =
        json::Valor::parse(R"([{"alvo": "app:app2.exe", "mudo": false}, {"alvo": "app:app3.exe", "mudo": false},
                                           {"alvo": "app:app4.exe", "mudo": false}, {"alvo": "app:app5.exe", "mudo": false}])");
    m.emplace(controlador::montar(maquina.sistema(), cfg, [] {}));
  }
  ~Cena() {
    m.reset();
    std::filesystem::remove_all(raiz);
  }
};

void BM_TiqueOitoCanais(benchmark::State& estado) {
  Cena cena;
  auto& c = cena.m->controlador;
  auto& enc = cena.m->encaminhador_midi;
  uint32_t passo = 0;
  for (auto _ : estado) {
    // Each pot sweeps slowly, so that it stays engaged and writes every tick.
    const uint32_t v = 30 + (passo++ % 60);
    for (uint32_t p = 0; p < 4; ++p)
      c.enlace_midi.envio_midi.enviar(controlador::EventoMidi::de_mensagem(0xB0 | ((20 + p) << 8) | (v << 16)));
    while (auto item = enc.de_dispositivo.tentar_receber()) enc.para_fila.enviar(*item);
    for (std::size_t e = 0; e < 4; ++e) controlador::volume_extra_de_pot(c, e, static_cast<int64_t>(v));
    controlador::tique(c);
    benchmark::DoNotOptimize(c.pots.data());
  }
}
BENCHMARK(BM_TiqueOitoCanais);

void BM_RespostaCelular(benchmark::State& estado) {
  Cena cena;
  auto& c = cena.m->controlador;
  const bool mudando = estado.range(0) != 0;
  int passo = 0;
  for (auto _ : estado) {
    if (mudando) c.config["eq"]["graves"] = double(passo++ % 25 - 12);
    benchmark::DoNotOptimize(json::compacto(controlador::estado_geral(c, false)));
  }
}
BENCHMARK(BM_RespostaCelular)->ArgName("ganho_mudando")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The command run, its reply put in the result message, written and freed:
// canal_volume (0), get_state (1), eq_ganho (2, a band to a new gain each
// time, as the load sends them) and canal_mudo (3).
void BM_ComandoCelular(benchmark::State& estado) {
  static constexpr const char* bandas[] = {"subgraves", "graves",   "medgraves", "medios",
                                           "medagudos", "presenca", "agudos"};
  Cena cena;
  auto& c = cena.m->controlador;
  const auto tipo = estado.range(0);
  const std::string nome = tipo == 0 ? "canal_volume" : tipo == 1 ? "get_state" : tipo == 2 ? "eq_ganho" : "canal_mudo";
  int64_t passo = 0;
  for (auto _ : estado) {
    json::Valor params = json::Valor::object();
    if (tipo == 0) params = json::objeto("indice", 0, "valor", double(passo % 100) / 100);
    if (tipo == 2) params = json::objeto("banda", bandas[passo % 7], "valor", passo / 7 % 13 - 6);
    if (tipo == 3) params = json::objeto("indice", 0);
    ++passo;
    auto r = controlador::despachar_comando(c, nome, params);
    if (!r) {
      estado.SkipWithError(r.error().c_str());
      break;
    }
    const json::Valor m = json::objeto("type", "result", "command", nome, "ok", true, "data", std::move(*r));
    benchmark::DoNotOptimize(json::compacto(m));
  }
}
BENCHMARK(BM_ComandoCelular)->ArgName("tipo")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
