#pragma once
// The computer's name wherever the program shows or sends it (phone state,
// display state, discovery): COMPUTERNAME, else the host name, else "PC".
#include <string>

#include "nucleo/plataforma/sistema.h"

namespace sistema {

std::string nome_pc(const plataforma::Sistema& s);

}  // namespace sistema
