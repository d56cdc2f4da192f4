/*
 * Reads, writes and removes logon entries through s.inicializacao, and reports false when that
 * service is absent.
 */
#include "nucleo/sistema/autostart.h"

namespace sistema {

bool ler_inicializacao(const plataforma::Sistema& s, std::string_view nome) {
  return s.inicializacao && s.inicializacao->ler(std::string(nome)).has_value();
}

bool definir_inicializacao(const plataforma::Sistema& s, bool ligar, const std::optional<std::string>& programa) {
  if (!s.inicializacao) return false;
  // Switching off comes before the path check, so it works without a programa.
  if (!ligar) {
    s.inicializacao->remover(std::string(nome_inicializacao));
    return true;
  }
  if (!programa || programa->empty()) return false;
  return s.inicializacao->gravar(std::string(nome_inicializacao), *programa, {"--minimizado"});
}

}  // namespace sistema
