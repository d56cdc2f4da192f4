#pragma once
// The decisions of start-up that read the command line, the configuration
// and the test variables, apart from the window so that tests reach them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/controlador/alertas.h"

namespace app::main {

// The last "--pagina=" argument's page index, when its value is a page key.
std::optional<int> pagina_do_argumento(const std::vector<std::string>& argumentos);

// PRAVEX_NOTIF: the alerts a JSON array gives, each `ha` seconds before
// `agora`; nothing for anything else.
std::optional<std::vector<controlador::Alerta>> alertas_de_teste(std::string_view texto, double agora);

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
