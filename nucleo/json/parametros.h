#pragma once
// Reading a command's parameters: a member of `params` when it is an object;
// anything else makes every parameter missing.
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/json/escrita.h"

namespace json {

// A string's characters, any other present value as display text, a
// missing parameter "". Never an error.
std::string texto_param(const Valor& params, std::string_view chave);
// A JSON number (integer or float) as a finite double; anything else nothing.
std::optional<double> numero_finito(const Valor& params, std::string_view chave);

}  // namespace json
