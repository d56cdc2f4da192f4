/*
 * Finds a page by its text key in a small fixed table; the match is exact and case-sensitive, and
 * an unknown key gives no value.
 */
#include "nucleo/ui/paginas.h"

#include <array>
#include <utility>

namespace ui {

namespace {
constexpr std::array<std::pair<std::string_view, Pagina>, 5> chaves{{
    {"inicio", Pagina::inicio},
    {"apps", Pagina::apps},
    {"mic", Pagina::mic},
    {"eq", Pagina::eq},
    {"ajustes", Pagina::ajustes},
}};
}  // namespace

std::optional<Pagina> pagina_da_chave(std::string_view chave) {
  for (const auto& [texto, pagina] : chaves)
    if (chave == texto) return pagina;
  return std::nullopt;
}

}  // namespace ui
