#pragma once
// A JSON value as display text or as a truth value. The optional value is a
// pointer: nullptr stands for a key that is not there.
#include <string>
#include <string_view>

#include "nucleo/json/escrita.h"

namespace json {

std::string texto_valor(const Valor* v);
bool verdadeiro(const Valor* v);
std::string texto_se_verdadeiro(const Valor* v);

inline std::string texto_valor(const Valor& v) { return texto_valor(&v); }
inline bool verdadeiro(const Valor& v) { return verdadeiro(&v); }

// The member `chave` of an object; nullptr when `obj` is no object or lacks it.
const Valor* membro(const Valor& obj, std::string_view chave);

}  // namespace json
