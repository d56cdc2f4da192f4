#pragma once
// The View's settings documents over the data folder: each loaded as its
// built-in defaults with the file's keys laid over them, written whole and
// safely (temporary file, then rename).
#include <string_view>

#include "json/escrita.h"
#include "modo_view/estado.h"
#include "plataforma/sistema.h"

namespace modo_view {

// The built-in defaults of "modo-view.json", "letra.json" and "widget.json";
// an empty object for any other name.
json::Valor padrao_documento(std::string_view nome);

// Loads and saves in the data folder of `sistema` (config::pasta_dados).
DocumentosView documentos_em_arquivos(plataforma::Sistema sistema);

}  // namespace modo_view
