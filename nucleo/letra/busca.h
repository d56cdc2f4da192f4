#pragma once
// The search request to the synced-lyrics service. Blocking (one HTTPS GET
// with a 10 s time-out): worker threads only.
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/http/http.h"
#include "nucleo/letra/letra.h"

namespace letra {

struct OpcoesBusca {
  std::string host;  // host[:port]; empty: the service the program was built for
  http::Opcoes http;
};

// The service's host the program was built for.
std::string host_padrao();

// "https://<host>/api/search?track_name=<title>&artist_name=<artist>".
std::string url_busca(std::string_view host, std::string_view titulo, std::string_view artista);

// The lyric of a track; empty on every failure, with nothing logged.
std::vector<LinhaLetra> buscar(std::string_view artista, std::string_view titulo, double duracao,
                               const OpcoesBusca &opcoes = {});

}  // namespace letra
