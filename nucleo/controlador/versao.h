#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace controlador {

// "3.0.7 beta"; "beta" for an empty version.
std::string texto_versao(std::string_view versao);
// The runs of ASCII digits, in order ([0] when there are none; a run too
// large for 64 bits counts as 0). Compared as lists, a prefix is smaller.
std::vector<uint64_t> numeros_versao(std::string_view versao);

}  // namespace controlador
