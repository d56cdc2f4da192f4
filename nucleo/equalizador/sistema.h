#pragma once
// Where the equalizer goes: to the system's own equalizer when the platform
// has one, else to Equalizer APO's file. Both report in the same status byte.
#include <cstdint>
#include <string>

#include "nucleo/equalizador/apo.h"
#include "nucleo/plataforma/sistema.h"

namespace equalizador {

// garantir_include's status; with the system's equalizer 2 when it answers
// and 0 when it does not (there is no permission to ask for).
uint8_t verificar_eq(const plataforma::Sistema& s, EqualizadorApo& apo);
// Whether the status must be asked again: a pending one, and with the
// system's equalizer any other than "ok", since its server may come up later.
bool verificar_de_novo(const plataforma::Sistema& s, uint8_t estado);
// gravar_arquivo_eq, or the state handed to the system's equalizer.
bool gravar_eq(const plataforma::Sistema& s, EqualizadorApo& apo, bool ligado, const GanhosEq& ganhos,
               std::string perfil);

}  // namespace equalizador
