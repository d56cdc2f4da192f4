// json::ler beside nlohmann's own parser on the widget's state message (read
// 45 times a second while a track plays) and on the settings document.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "nucleo/config/configuracao.h"
#include "nucleo/json/escrita.h"

namespace {

// As the host writes it: 64 bars, floats widened to doubles, so most print
// with 16 or 17 digits.
const std::string& mensagem_est() {
  static const std::string texto = [] {
    std::mt19937 gerador(7);
    std::uniform_real_distribution<float> nivel(0.0F, 1.0F);
    json::Valor barras = json::Valor::array();
    for (int i = 0; i < 64; ++i) barras.push_back(static_cast<double>(nivel(gerador)));
    json::Valor est{{"titulo", "Águas de Março"},
                    {"artista", "Elis & Tom"},
                    {"tocando", true},
                    {"pos", 83.47},
                    {"dur", 212.3},
                    {"barras", std::move(barras)},
                    {"grave", static_cast<double>(nivel(gerador))},
                    {"capa_id", uint64_t{9034117788122}}};
    return json::compacto(json::Valor{{"t", "est"}, {"est", std::move(est)}});
  }();
  return texto;
}

const std::string& configuracao() {
  static const std::string texto = json::indentado(config::padrao());
  return texto;
}

void BM_Ler(benchmark::State& estado, const std::string& (*texto)()) {
  const std::string& t = texto();
  for (auto _ : estado) benchmark::DoNotOptimize(json::ler(t));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * static_cast<int64_t>(t.size()));
}

void BM_Nlohmann(benchmark::State& estado, const std::string& (*texto)()) {
  const std::string& t = texto();
  for (auto _ : estado) benchmark::DoNotOptimize(json::Valor::parse(t, nullptr, /*allow_exceptions=*/false));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * static_cast<int64_t>(t.size()));
}

BENCHMARK_CAPTURE(BM_Ler, est, mensagem_est);
BENCHMARK_CAPTURE(BM_Nlohmann, est, mensagem_est);
BENCHMARK_CAPTURE(BM_Ler, configuracao, configuracao);
BENCHMARK_CAPTURE(BM_Nlohmann, configuracao, configuracao);

}  // namespace
