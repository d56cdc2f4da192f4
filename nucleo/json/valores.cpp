/*
 * Turns JSON values into text, with Python's words for null and booleans, and into truth values,
 * where zero and empty count as false.
 */
#include "nucleo/json/valores.h"

namespace json {

std::string texto_valor(const Valor* v) {
  if (!v || v->is_null()) return "None";
  switch (v->type()) {
    case Valor::value_t::boolean:
      return v->get<bool>() ? "True" : "False";
    case Valor::value_t::string:
      // Taken directly, since compacto is for the values written as JSON.
      return v->get<std::string>();
    default:
      return compacto(*v);
  }
}

bool verdadeiro(const Valor* v) {
  if (!v) return false;
  switch (v->type()) {
    case Valor::value_t::boolean:
      return v->get<bool>();
    case Valor::value_t::number_integer:
    case Valor::value_t::number_unsigned:
    case Valor::value_t::number_float:
      return v->get<double>() != 0.0;
    case Valor::value_t::string:
      return !v->get_ref<const std::string&>().empty();
    case Valor::value_t::array:
    case Valor::value_t::object:
      return !v->empty();
    default:
      return false;
  }
}

// null, 0, "" and [] all give "" here, where texto_valor alone would give "None" or "0" for the
// first two.
std::string texto_se_verdadeiro(const Valor* v) { return verdadeiro(v) ? texto_valor(v) : std::string(); }

const Valor* membro(const Valor& obj, std::string_view chave) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(chave);
  // Points into obj, so it must not outlive obj or a change to it.
  return it == obj.end() ? nullptr : &*it;
}

}  // namespace json
