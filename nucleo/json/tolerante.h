#pragma once
// Reading a settings document that is mostly right: one member that cannot
// be read (a number past the double range, a broken escape) must not cost
// the user every other setting of the file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json/escrita.h"

namespace json {

struct ObjetoTolerante {
  Valor documento;                     // an object
  std::vector<std::string> ilegiveis;  // the members left out, as "a" or "a.b", in file order
};

// The text's object, member by member: a member whose value does not read is
// left out and named; an object within one is read the same way. Nothing
// when the text is no object or its structure (braces, brackets, quotes,
// colons, commas) is broken.
std::optional<ObjetoTolerante> ler_objeto_tolerante(std::string_view texto, std::size_t profundidade_maxima = 128);

}  // namespace json
