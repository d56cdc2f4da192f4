#pragma once
#include <string>

#include "nucleo/comum/pasta_dados.h"
#include "nucleo/plataforma/ambiente.h"
#include "nucleo/plataforma/arquivos.h"

namespace config {

// The data folder; defined below the modules that log, which cannot depend
// on the settings.
using comum::pasta_dados;

// Removes the temporary files a replace of one of the program's own
// documents left in the data folder when the program was killed mid-write
// ("config.json.tmp-1a2b3c4d"); nothing else in the folder is touched.
// Run at start-up, before anything writes there.
void remover_temporarios(plataforma::Arquivos& arquivos, const plataforma::Ambiente& ambiente);

}  // namespace config
