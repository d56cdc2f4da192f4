/*
 * Keeps the controller's alert list in order: adding removes the same id, inserts at the front and
 * cuts the tail, so the oldest entry goes first.
 */
#include "nucleo/controlador/alertas.h"

#include <algorithm>

#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/tempo.h"

namespace controlador {

namespace {
std::optional<std::string> copia(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  return std::string(*v);
}
}  // namespace

void adicionar_alerta(Controlador& c, std::string_view id, std::string_view tipo, std::string_view titulo,
                      std::string_view texto, std::optional<std::string_view> acao,
                      std::optional<std::string_view> rotulo) {
  // Removed before the cut, so reusing an id in a full list pushes nobody out. The views must not
  // point into that old alert, which is gone before they are copied.
  remover_alerta(c, id);
  Alerta a{std::string(id),
           std::string(tipo),
           std::string(titulo),
           std::string(texto),
           copia(acao),
           copia(rotulo),
           agora_relogio(*c.sistema.relogio),
           false};
  c.agenda.alertas.insert(c.agenda.alertas.begin(), std::move(a));
  if (c.agenda.alertas.size() > max_alertas) c.agenda.alertas.resize(max_alertas);
  c.alterado = true;
}

void remover_alerta(Controlador& c, std::string_view id) {
  std::erase_if(c.agenda.alertas, [&](const Alerta& a) { return a.id == id; });
}

}  // namespace controlador
