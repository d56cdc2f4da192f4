#pragma once
// A small blocking HTTP(S) GET client for worker threads. `requisitar` sends
// the request and returns once the response's headers are in; the caller then
// reads the body whole (`ler_corpo`) or in pieces (`ler_dados`). Certificates
// and host names are always verified; proxies come from the environment.
// Failures are Portuguese texts that callers wrap into their own messages.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace http {

using Cabecalho = std::pair<std::string, std::string>;  // (name, value)

struct Opcoes {
  // A PEM file of certificate authorities trusted in addition to the
  // system's (a private or test authority). Empty: the system's only.
  std::string ca_extra;
  // From the request to the body's last byte, however the bytes trickle in:
  // past it every call fails with the time-out. 0: none (the per-wait
  // time-out alone).
  uint32_t prazo_total_ms = 0;
};

namespace detalhe {
struct Transferencia;
struct Fechar {
  void operator()(Transferencia* t) const noexcept;
};
}  // namespace detalhe

// An open response. Its connection is closed by `ler_corpo`, by `fechar` or
// when the value is destroyed, whichever comes first.
struct RespostaHttp {
  uint32_t status = 0;
  uint64_t tamanho = 0;  // Content-Length; 0 when absent or unreadable
  std::unique_ptr<detalhe::Transferencia, detalhe::Fechar> pedido;
};

// How a URL is split before the request; exposed for its callers and tests.
struct PartesUrl {
  bool seguro = false;  // "https://"
  std::string host;
  uint16_t porta = 0;
  std::string caminho;  // "/" and everything after the host, query included
};
std::expected<PartesUrl, std::string> dividir_url(const std::string& url);

// One GET with the caller's headers (a "User-Agent" among them replaces the
// default "PRAVEX"); `tempo_ms` bounds resolving, connecting, sending and
// every wait for data.
std::expected<RespostaHttp, std::string> requisitar(const std::string& url, const std::vector<Cabecalho>& cabecalhos,
                                                    uint32_t tempo_ms, const Opcoes& opcoes = {});

// Bytes read into `destino`; 0 at the end of the body.
std::expected<std::size_t, std::string> ler_dados(RespostaHttp& resposta, std::span<char> destino);

// Largest body `ler_corpo` accepts unless told otherwise.
inline constexpr uint64_t limite_corpo_padrao = 16ull << 20;

// The whole body (any status); closes the response in every case. A body
// beyond `limite` bytes is refused.
std::expected<std::string, std::string> ler_corpo(RespostaHttp resposta, uint64_t limite = limite_corpo_padrao);

// Closes the response's connection; nothing when already closed.
void fechar(RespostaHttp& resposta);

}  // namespace http
