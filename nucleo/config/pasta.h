#pragma once
#include <expected>
#include <string>
#include <vector>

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

// Keeps the bytes of a settings file that could not be read beside it as
// "<file>.ilegivel" (an older copy replaced): moved there when `mover`,
// else copied; what is no regular file (a pipe, a link to a device) is
// moved by its name, never read or written through. The copy's path, or why
// it could not be kept. A folder under the file's name is not the user's
// document: it is left where it is.
std::expected<std::string, std::string> guardar_a_parte(plataforma::Arquivos& arquivos, const std::string& caminho,
                                                        bool mover);

// "a", "a" e "b", "a", "b" e "c": the names quoted, for a log line.
std::string lista_membros(const std::vector<std::string>& membros);

}  // namespace config
