#pragma once
// Writing the controller's configuration back to config.json.
#include <string_view>

#include "nucleo/config/campos.h"
#include "nucleo/controlador/estado.h"

namespace controlador {

// One line in the error log when config.json, as loaded at start-up, could
// not be read whole (the defaults serve) or had members that could not be
// read (theirs serve); nothing otherwise.
void anotar_leitura_config(const plataforma::Sistema& s);
// Writes the whole document; a failure goes to the error log only.
void salvar_config(Controlador& c);
// Stores one field of the plain settings, saves and sets `alterado`, unless
// the document already holds an equal value.
void definir_config(Controlador& c, bool config::Ajustes::*campo, bool valor);
void definir_config(Controlador& c, std::string config::Ajustes::*campo, std::string valor);
// The same by key. A key of the field table goes through it: a value not of
// the field's kind is refused (false, and the error log says so). Any other
// key is a structured one (`atalho`, `layout_inicio`) and stored as given.
bool definir_config(Controlador& c, std::string_view chave, json::Valor valor);
// The same for the structured keys of the hot key and the home page's
// layout, through their accessors; an absent key reads as null, so a null
// value is always stored.
void definir_atalho(Controlador& c, json::Valor atalho);
void definir_layout_inicio(Controlador& c, json::Valor layout);

}  // namespace controlador
