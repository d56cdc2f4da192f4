#pragma once
// Starting with the user's logon: the entry "PRAVEX" runs the program with
// "--minimizado"; start-up repairs it and switches it on once by default.
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/plataforma/sistema.h"

namespace sistema {

inline constexpr std::string_view nome_inicializacao = "PRAVEX";
// The entry's name in earlier versions; removed when found.
inline constexpr std::string_view nome_inicializacao_antigo = "PRAVEX APP";

bool ler_inicializacao(const plataforma::Sistema& s, std::string_view nome);
// On: writes the entry for `programa` (false when its path is unknown or the
// write fails). Off: removes it, true even when there was none.
bool definir_inicializacao(const plataforma::Sistema& s, bool ligar, const std::optional<std::string>& programa);

}  // namespace sistema
