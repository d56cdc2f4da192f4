#pragma once
// The main window's pages, in the sidebar's order. The markup, the tray and
// the UI events see a page as its number or its key; both are read here.
#include <optional>
#include <string_view>

namespace ui {

enum class Pagina : int { inicio = 0, apps = 1, mic = 2, eq = 3, ajustes = 4 };

// The number the markup's `pagina` holds.
constexpr int numero(Pagina p) { return static_cast<int>(p); }

// "inicio", "apps", "mic", "eq", "ajustes"; none for any other text.
std::optional<Pagina> pagina_da_chave(std::string_view chave);

}  // namespace ui
