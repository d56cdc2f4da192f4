#pragma once
// The "midia" and "janelas" members of the machine's description (FORMATO.md).
#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "plataforma/simulada/automacao_simulada.h"
#include "plataforma/simulada/janelas_simuladas.h"
#include "plataforma/simulada/midia_simulada.h"

namespace plataforma::simulada {

// Each replaces what the stand-in held.
std::expected<void, std::string> carregar_midia(MidiaSimulada& midia, const nlohmann::json& d);
std::expected<void, std::string> carregar_janelas(JanelasSimuladas& janelas, AutomacaoSimulada& automacao,
                                                  const nlohmann::json& d);
// The default machine's player, with a cover made here.
nlohmann::json midia_padrao();

}  // namespace plataforma::simulada
