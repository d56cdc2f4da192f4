#include "nucleo/controlador/celular.h"

#include "nucleo/controlador/config.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/json/valores.h"
#include "nucleo/mobile/servidor.h"

namespace controlador {

namespace {
bool ligado(const Controlador& c) {
  const auto* v = json::membro(c.config, "mobile");
  return v && v->is_boolean() && v->get<bool>();
}
}  // namespace

void alternar_celular(Controlador& c) {
  const bool estava = ligado(c);
  c.config["mobile"] = !estava;
  salvar_config(c);
  if (estava)
    mobile::parar(c.ponte);
  else
    mobile::abrir_procura(c.ponte);
  c.alterado = true;
}

void ligar_celular(Controlador& c) {
  if (!ligado(c))
    alternar_celular(c);
  else if (!mobile::texto_estado(c.ponte))
    mobile::abrir_procura(c.ponte);
  c.alterado = true;
}

}  // namespace controlador
