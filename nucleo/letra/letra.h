#pragma once
// Synced lyrics: the time-tagged text of the search service parsed into
// sorted lines, the choice of one search result, the query encoding, and the
// current-line rule every reader applies while a track plays.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json/escrita.h"

namespace letra {

struct LinhaLetra {
  double tempo = 0;   // start in seconds from the start of the track
  std::string texto;  // trimmed, never empty ("♪" for an empty line)
  friend bool operator==(const LinhaLetra&, const LinhaLetra&) = default;
};

// Bounds on what the service may send.
inline constexpr std::size_t limite_corpo = 4u << 20;
inline constexpr std::size_t limite_linhas = 10000;

// "[mm:ss.xx]text" lines into lines sorted by time (IEEE total order) then
// text bytes; tags that are not valid finite times are dropped.
std::vector<LinhaLetra> analisar_lrc(std::string_view texto);

// The "syncedLyrics" text of the chosen search result: the first candidate,
// or with a duration above 0 the one whose "duration" is strictly closest.
std::optional<std::string> escolher_letra(const json::Valor& resultados, double duracao);

// A whole reply body of the search service into a lyric; empty on any fault.
std::vector<LinhaLetra> ler_resposta(std::string_view corpo, double duracao);

// Query-value encoding of one byte, and of a text byte by byte: letters,
// digits and "-._~" stay, the space becomes "+", the rest "%XX".
std::string codificar_caractere(uint8_t byte);
std::string codificar_url(std::string_view texto);

// The `adiantar` of letra.json in milliseconds: 100 when absent or not a number.
double adiantamento(const json::Valor& letra_json);

// The line showing at a playback position, advanced by `adiantar_ms`.
struct LinhaAtual {
  std::optional<std::size_t> indice;  // none before the first line
  std::string texto;
  double inicio = 0;
  double fim = 4;
  friend bool operator==(const LinhaAtual&, const LinhaAtual&) = default;
};
LinhaAtual linha_atual(const std::vector<LinhaLetra>& letra, double posicao, double adiantar_ms);

}  // namespace letra
