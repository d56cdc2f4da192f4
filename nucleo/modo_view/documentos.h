#pragma once
// The View's settings documents over the data folder, through the settings
// module's one reader and writer (ajustes::carregar_documento and
// ajustes::salvar_documento).
#include <string_view>

#include "nucleo/json/escrita.h"
#include "nucleo/modo_view/estado.h"
#include "nucleo/plataforma/sistema.h"

namespace modo_view {

// The settings module's defaults of "modo-view.json", "letra.json" and
// "widget.json"; an empty object for any other name.
json::Valor padrao_documento(std::string_view nome);

// Loads and saves in the data folder of `sistema` (config::pasta_dados).
DocumentosView documentos_em_arquivos(plataforma::Sistema sistema);

}  // namespace modo_view
