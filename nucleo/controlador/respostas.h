#pragma once
// The controller's read-only views: the general state (get_pravex and its
// display form get_display), the phone's state, the equalizer's state, and
// the channel status texts and meter levels the window shows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "nucleo/canais/alvo.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/sistema/computador.h"

namespace controlador {

// A reply to be written out (json::compacto): the equalizer's lists in it
// are written text (json::texto_pronto); estado_eq gives them as trees.
json::Valor estado_geral(Controlador& c, bool forma_display);

using sistema::nome_pc;
json::Valor estado_celular(Controlador& c);
// fluxo: 0 output, 1 input.
json::Valor estado_endpoint_celular(Controlador& c, int fluxo);

json::Valor estado_eq(Controlador& c);

// A channel's status as facts. The window lays them out from these and
// never reads them back out of the sentence.
struct StatusCanal {
  enum class Situacao : uint8_t { sem_alvo, mudo, assumir, foco, tocando, sem_som, ativo, indisponivel };
  Situacao situacao = Situacao::sem_alvo;
  bool ativo = false;
  // Take-over pending (situacao assumir): the pot lies below the channel's
  // value, and that value in percent.
  bool subir = false;
  int64_t percentual = 0;
  friend bool operator==(const StatusCanal&, const StatusCanal&) = default;
};
StatusCanal status_canal(Controlador& c, std::size_t i);
// The same order without the take-over; `ativo` as for a fixed channel.
StatusCanal status_extra(Controlador& c, std::size_t e);

// The whole sentence, marks included: "● Tocando som agora".
std::string frase_status(const StatusCanal& s);
// The dot before the sentence: a filled one while the target sounds or is
// present, a hollow one while an application is silent, none otherwise.
enum class PontoStatus : uint8_t { nenhum, cheio, vazio };
PontoStatus ponto_status(const StatusCanal& s);
// The sentence without its mark, as a channel card lays it out: a mute or a
// take-over sentence in two lines, any other in one (the second empty).
std::pair<std::string, std::string> linhas_status(const StatusCanal& s);
double volume_exibido(Controlador& c, const canais::Alvo& alvo, bool tem_valor, int32_t valor, bool mudo);
std::optional<int32_t> volume_extra(Controlador& c, std::size_t e);
// Integer digits when x has no fraction, else the shortest text reading back
// as x.
std::string texto_numero(double x);

}  // namespace controlador
