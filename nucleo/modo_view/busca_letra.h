#pragma once
// The View mode's lyrics thread: one search per new track, its answer sent
// back over a channel that the renderer polls without blocking.
#include <cstdint>
#include <string>
#include <vector>

#include "nucleo/comum/canal.h"
#include "nucleo/letra/busca.h"
#include "nucleo/letra/letra.h"
#include "nucleo/plataforma/sistema.h"

namespace modo_view {

// What was asked (so the receiver can tell a stale answer) and the lyric.
struct RespostaLetra {
  std::string titulo;
  std::string artista;
  int64_t duracao = 0;  // whole seconds
  std::vector<letra::LinhaLetra> linhas;
};

// Thread body: searches, puts the placeholder in place of an empty lyric and
// sends once; a receiver that is gone drops the answer silently. A failure
// ends the thread with one line in the system's log.
void buscar_letra(const plataforma::Sistema& sistema, comum::Emissor<RespostaLetra> emissor, std::string titulo,
                  std::string artista, int64_t duracao, letra::OpcoesBusca opcoes = {});

}  // namespace modo_view
