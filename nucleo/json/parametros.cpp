/*
 * Looks each parameter up with membro and hands it back as text or as a finite double.
 */
#include "nucleo/json/parametros.h"

#include <cmath>

#include "nucleo/json/valores.h"

namespace json {

std::string texto_param(const Valor& params, std::string_view chave) {
  const Valor* v = membro(params, chave);
  // texto_valor(nullptr) would give "None", so a missing key has to leave here.
  if (!v) return {};
  return texto_valor(v);
}

std::optional<double> numero_finito(const Valor& params, std::string_view chave) {
  const Valor* v = membro(params, chave);
  if (!v || !v->is_number()) return std::nullopt;
  const double x = v->get<double>();
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

}  // namespace json
