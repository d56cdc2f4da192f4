#include "nucleo/letra/busca.h"

namespace letra {

namespace {
constexpr uint32_t tempo_limite_ms = 10000;
}  // namespace

std::string host_padrao() { return PRAVEX_HOST_LETRA; }

std::string url_busca(std::string_view host, std::string_view titulo, std::string_view artista) {
  return "https://" + std::string(host) + "/api/search?track_name=" + codificar_url(titulo) +
         "&artist_name=" + codificar_url(artista);
}

std::vector<LinhaLetra> buscar(std::string_view artista, std::string_view titulo, double duracao,
                               const OpcoesBusca &opcoes) {
  try {
    const auto url = url_busca(opcoes.host.empty() ? host_padrao() : opcoes.host, titulo, artista);
    auto resposta = http::requisitar(url, {}, tempo_limite_ms, opcoes.http);
    if (!resposta) return {};
    // The status is not examined: whatever body comes back is parsed.
    const auto corpo = http::ler_corpo(std::move(*resposta), limite_corpo);
    if (!corpo) return {};
    return ler_resposta(*corpo, duracao);
  } catch (...) {
    // Nothing of a failed search reaches the worker that asked.
    return {};
  }
}

}  // namespace letra
