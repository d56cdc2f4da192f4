#pragma once
// The View's test hooks, read from the environment: a scripted media state
// in place of the live session, a capture of the window written as PNG, a
// card opened at start and scripted clicks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/modo_view/estado.h"
#include "nucleo/plataforma/ambiente.h"
#include "nucleo/plataforma/arquivos.h"

namespace modo_view {

// The test state from the text of a PRAVEX_VIEW_ESTADO file: none when it does
// not parse; all defaults when it is not an object. The cover file named by
// `capa` is read through `arquivos` (absent or unreadable: no cover).
std::optional<EstadoTeste> ler_estado_teste(std::string_view texto, plataforma::Arquivos& arquivos);

// PRAVEX_VIEW_DEPOIS: digits with an optional leading "+"; 2500 otherwise.
uint64_t ler_depois(const std::optional<std::string>& valor);

// PRAVEX_VIEW_CLIQUE: "x,y;x,y"; parts without a comma are skipped, values
// that do not parse whole count as 0.
std::vector<std::pair<double, double>> ler_cliques(std::string_view valor);

// PRAVEX_VIEW_CARD: "tela" 0, "widget" 1, "letra" 2.
std::optional<uint8_t> ler_card(const std::optional<std::string>& valor);

// Everything the hooks set at open, read only while PRAVEX_TESTE is set (the
// timing switch PRAVEX_VIEW_TEMPOS in every mode).
struct GanchosView {
  std::optional<EstadoTeste> teste;
  std::optional<uint8_t> card;
  std::vector<std::pair<double, double>> cliques;  // only with a test state
  bool tempos = false;
};
GanchosView ler_ganchos(plataforma::Ambiente& ambiente, plataforma::Arquivos& arquivos);

}  // namespace modo_view
