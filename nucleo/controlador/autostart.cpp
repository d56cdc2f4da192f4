/*
 * Rewrites the logon entry for the running program, but only when it sits in the folder the
 * installer recorded; a copy run from elsewhere changes nothing. An entry under the old name is
 * replaced by the current one, an existing entry is written again, and a one-time default switches
 * it on. The saved flag keeps later starts from repeating that default.
 */
#include "nucleo/controlador/autostart.h"

#include "nucleo/comum/caminho.h"
#include "nucleo/config/campos.h"
#include "nucleo/controlador/atualizacao.h"
#include "nucleo/controlador/config.h"
#include "nucleo/json/valores.h"
#include "nucleo/sistema/autostart.h"

namespace controlador {

namespace {

// Trailing separators off, lower case: "C:\Apps\PRAVEX\" == "c:\apps\pravex".
std::string pasta_comparavel(std::string p) {
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  // Only A to Z are folded, so accented letters must match exactly.
  for (char& ch : p)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return p;
}

}  // namespace

void verificar_autostart(Controlador& c, const std::optional<std::string>& programa) {
  if (!programa || !c.sistema.registro) return;
  const std::string pasta = caminho::pasta(*programa);
  if (pasta.empty()) return;
  const auto instalada = pasta_instalacao(*c.sistema.registro);
  if (!instalada || pasta_comparavel(pasta) != pasta_comparavel(instalada->pasta)) return;
  const auto& s = c.sistema;
  if (sistema::ler_inicializacao(s, sistema::nome_inicializacao_antigo)) {
    s.inicializacao->remover(std::string(sistema::nome_inicializacao_antigo));
    sistema::definir_inicializacao(s, true, programa);
  }
  if (sistema::ler_inicializacao(s, sistema::nome_inicializacao)) sistema::definir_inicializacao(s, true, programa);
  // Without the flag, an entry the user removed would come back at the next start.
  if (!config::ler_ajustes(c.config).autostart_padrao_aplicado) {
    sistema::definir_inicializacao(s, true, programa);
    config::definir_ajuste(c.config, &config::Ajustes::autostart_padrao_aplicado, true);
    salvar_config(c);
  }
}

}  // namespace controlador
