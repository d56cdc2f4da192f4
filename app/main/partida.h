#pragma once
// The decisions of start-up that read the command line, the configuration
// and the test variables, apart from the window so that tests reach them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/controlador/estado.h"

namespace app::main {

// The last "--pagina=" argument's page index, when its value is a page key.
std::optional<int> pagina_do_argumento(const std::vector<std::string>& argumentos);

// The welcome or new-version notice, and `ultima_versao` / `novidades`.
void avisos_iniciais(controlador::Controlador& c);
// Housekeeping, update checks, phone bridge and serial display, in order.
void tarefas_iniciais(controlador::Controlador& c);
// PRAVEX_NOTIF: a JSON array replaces the alerts; anything else is ignored.
void alertas_de_teste(controlador::Controlador& c, std::string_view texto);

// PRAVEX_ABRIR: page, settings tab and sub-tab; a missing or unreadable piece is 0.
std::array<int, 3> numeros_abrir(std::string_view texto);
// PRAVEX_ACAO: the (key, value) pairs of "k=v;k=v", pieces without "=" skipped.
std::vector<std::pair<std::string, std::string>> acoes_teste(std::string_view texto);

// PRAVEX_CLIQUE: the pointer events to deliver, in order.
struct EventoPonteiro {
  enum class Tipo { mover, pressionar, soltar } tipo;
  double x = 0, y = 0;
  friend bool operator==(const EventoPonteiro&, const EventoPonteiro&) = default;
};
std::vector<EventoPonteiro> eventos_clique(std::string_view texto);

}  // namespace app::main
