#include "nucleo/sistema/autostart.h"

#include "nucleo/comum/caminho.h"
#include "nucleo/controlador/atualizacao.h"
#include "nucleo/controlador/config.h"
#include "nucleo/json/valores.h"

namespace sistema {

namespace {

// Trailing separators off, lower case: "C:\Apps\PRAVEX\" == "c:\apps\pravex".
std::string pasta_comparavel(std::string p) {
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  for (char& ch : p)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return p;
}

}  // namespace

bool ler_inicializacao(const plataforma::Sistema& s, std::string_view nome) {
  return s.inicializacao && s.inicializacao->ler(std::string(nome)).has_value();
}

bool definir_inicializacao(const plataforma::Sistema& s, bool ligar, const std::optional<std::string>& programa) {
  if (!s.inicializacao) return false;
  if (!ligar) {
    s.inicializacao->remover(std::string(nome_inicializacao));
    return true;
  }
  if (!programa || programa->empty()) return false;
  return s.inicializacao->gravar(std::string(nome_inicializacao), *programa, {"--minimizado"});
}

void verificar_autostart(controlador::Controlador& c, const std::optional<std::string>& programa) {
  if (!programa || !c.sistema.registro) return;
  const std::string pasta = caminho::pasta(*programa);
  if (pasta.empty()) return;
  const auto instalada = controlador::pasta_instalacao(*c.sistema.registro);
  if (!instalada || pasta_comparavel(pasta) != pasta_comparavel(instalada->pasta)) return;
  const auto& s = c.sistema;
  if (ler_inicializacao(s, nome_inicializacao_antigo)) {
    s.inicializacao->remover(std::string(nome_inicializacao_antigo));
    definir_inicializacao(s, true, programa);
  }
  if (ler_inicializacao(s, nome_inicializacao)) definir_inicializacao(s, true, programa);
  if (!json::verdadeiro(json::membro(c.config, "autostart_padrao_aplicado"))) {
    definir_inicializacao(s, true, programa);
    c.config["autostart_padrao_aplicado"] = true;
    controlador::salvar_config(c);
  }
}

}  // namespace sistema
