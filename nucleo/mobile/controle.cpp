/*
 * Switches the phone bridge on and off with the controller's `mobile` setting, which ligado reads
 * afresh at each call.
 */
#include "nucleo/mobile/controle.h"

#include "nucleo/controlador/config.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/json/valores.h"
#include "nucleo/mobile/servidor.h"

namespace mobile {

namespace {
bool ligado(const controlador::Controlador& c) {
  const auto* v = json::membro(c.config, "mobile");
  return v && v->is_boolean() && v->get<bool>();
}
}  // namespace

void alternar(controlador::Controlador& c) {
  const bool estava = ligado(c);
  // Anything but a stored true, a missing setting included, counts as off, so the flip then writes
  // true.
  c.config["mobile"] = !estava;
  controlador::salvar_config(c);
  if (estava)
    parar(c.ponte);
  else
    abrir_procura(c.ponte);
  c.alterado = true;
}

void ligar(controlador::Controlador& c) {
  if (!ligado(c))
    alternar(c);
  else if (!texto_estado(c.ponte))
    abrir_procura(c.ponte);
  c.alterado = true;
}

}  // namespace mobile
