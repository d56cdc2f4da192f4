#pragma once
// The error log erros.log in the data folder: one line per event, local time,
// a blank, the message. Any thread may log; logging never reports its own
// failures.
#include <string>
#include <string_view>

#include "nucleo/plataforma/sistema.h"

namespace erros {

void anotar(const plataforma::Sistema& sistema, std::string_view mensagem);
// The one line of a worker thread that ends on a failure: "falha: " and the
// text. Never throws; nothing when the services are missing.
void anotar_falha(const plataforma::Sistema& sistema, std::string_view texto) noexcept;
// Local time as YYYY-MM-DDTHH:MM:SS.
std::string carimbo_hora(plataforma::Relogio& relogio);

}  // namespace erros
