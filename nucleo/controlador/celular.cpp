#include "nucleo/controlador/celular.h"

#include "nucleo/config/campos.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/mobile/servidor.h"

namespace controlador {

namespace {
// Read as start-up and the settings page read it, so the switch turns off
// what they show as on.
bool ligado(const Controlador& c) { return config::ler_ajustes(c.config).mobile; }
}  // namespace

void alternar_celular(Controlador& c) {
  const bool estava = ligado(c);
  config::definir_ajuste(c.config, &config::Ajustes::mobile, !estava);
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
