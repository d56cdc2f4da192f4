/*
 * Skips a source that is null or gives nothing, so the caller always gets a string.
 */
#include "nucleo/sistema/computador.h"

namespace sistema {

std::string nome_pc(const plataforma::Sistema& s) {
  if (s.ambiente)
    if (auto n = s.ambiente->obter("COMPUTERNAME")) return *n;
  if (s.rede)
    if (auto h = s.rede->nome_host()) return *h;
  return "PC";
}

}  // namespace sistema
