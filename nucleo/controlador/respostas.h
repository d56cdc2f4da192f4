#pragma once
// The controller's read-only views: the general state (get_pravex and its
// display form get_display), the phone's state, the equalizer's state, and
// the channel status texts and meter levels the window shows.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "nucleo/canais/alvo.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/sistema/computador.h"

namespace controlador {

json::Valor estado_geral(Controlador& c, bool forma_display);

using sistema::nome_pc;
json::Valor estado_celular(Controlador& c);
// fluxo: 0 output, 1 input.
json::Valor estado_endpoint_celular(Controlador& c, int fluxo);

json::Valor estado_eq(Controlador& c);
// (activity, text) of fixed channel i.
std::pair<bool, std::string> status_canal(Controlador& c, std::size_t i);
std::string status_extra(Controlador& c, std::size_t e);
double volume_exibido(Controlador& c, const canais::Alvo& alvo, bool tem_valor, int32_t valor, bool mudo);
std::optional<int32_t> volume_extra(Controlador& c, std::size_t e);
// Integer digits when x has no fraction, else the shortest text reading back
// as x.
std::string texto_numero(double x);

}  // namespace controlador
