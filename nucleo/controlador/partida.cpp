/*
 * Carries out the start-up steps on an assembled controller, each reading the loaded configuration
 * or filling a part of the controller's state. The equalizer steps depend on order:
 * restaurar_equalizador refreshes c.estado_apo, and gravar_equalizador_inicial writes only if that
 * state is usable. Notices compare the stored version with the running one, and the timed tasks
 * leave the slower work to the timer.
 */
#include "nucleo/controlador/partida.h"

#include <algorithm>
#include <cctype>

#include "nucleo/comum/caminho.h"
#include "nucleo/config/campos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/config/pasta.h"
#include "nucleo/controlador/alertas.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/versao.h"
#include "nucleo/display/estado.h"
#include "nucleo/equalizador/sistema.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/macros/documento.h"

namespace controlador {

void carregar_macros(Controlador& c) {
  const std::string caminho = caminho::juntar(config::pasta_dados(*c.sistema.ambiente), "macros.json");
  auto lidas = macros::carregar(*c.sistema.arquivos, *c.sistema.relogio, caminho, c.sistema.shell.get());
  for (const auto& p : lidas.problemas) erros::anotar(c.sistema, "[macro] " + p);
  // Starts from an empty array, so loading again replaces the earlier macros instead of adding to
  // them.
  c.macros_atalhos.macros = json::Valor::array();
  for (auto& m : lidas.macros) c.macros_atalhos.macros.push_back(std::move(m));
}

void identificar_programa(Controlador& c, const std::optional<std::string>& programa) {
  if (!programa || programa->empty()) {
    // Only the name is cleared here; the pasta_executavel action stays as it was set before.
    c.nome_exe.clear();
    return;
  }
  std::string nome = caminho::nome(*programa);
  std::transform(nome.begin(), nome.end(), nome.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  c.nome_exe = std::move(nome);
  const std::string pasta = caminho::pasta(*programa);
  // The folder is captured by copy because the action outlives the caller's string.
  c.acoes.pasta_executavel = [pasta](Controlador&) -> std::optional<std::string> {
    if (pasta.empty()) return std::nullopt;
    return pasta;
  };
}

void restaurar_equalizador(Controlador& c) {
  if (config::eq_ligado_inicio(c.config) || config::eq_ligado(c.config))
    c.estado_apo = equalizador::verificar_eq(c.sistema, c.apo);
}

void gravar_equalizador_inicial(Controlador& c) {
  if (config::eq_ligado(c.config) && c.estado_apo == equalizador::apo_ok) {
    const auto ganhos = config::ganhos_eq(c.config);
    (void)equalizador::gravar_eq(c.sistema, c.apo, true, ganhos, perfil_eq_atual(ganhos));
  }
}

void registrar_atalhos_iniciais(Controlador& c) {
  registrar_atalhos(c);
  registrar_atalhos_macros(c);
}

void avisos_iniciais(Controlador& c) {
  // A copy of the settings: `ultima` and `novidades` refer to it and keep the old values while the
  // configuration is changed below.
  const config::Ajustes ajustes = config::ler_ajustes(c.config);
  const std::string& ultima = ajustes.ultima_versao;
  const std::string& novidades = ajustes.novidades;
  if (c.primeira_execucao) {
    adicionar_alerta(c, "boas_vindas", "info", "Bem-vindo ao PRAVEX!",
                     "Escolha o aplicativo de cada canal e gire os potenciômetros para controlar o volume.", "apps",
                     "Escolher aplicativos");
  } else if (ultima != c.versao) {
    adicionar_alerta(c, "atualizado", "sucesso", "PRAVEX atualizado para a versão " + texto_versao(c.versao),
                     novidades.empty() ? std::string("Confira as melhorias desta versão.") : novidades);
  }
  // Spares a save on ordinary starts. With 1.2 stored and 1.3 running, the notice appears and 1.3
  // is stored, so the next start stops here.
  if (ultima == c.versao && novidades.empty()) return;
  config::definir_ajuste(c.config, &config::Ajustes::ultima_versao, c.versao);
  config::definir_ajuste(c.config, &config::Ajustes::novidades, "");
  salvar_config(c);
}

void tarefas_iniciais(Controlador& c) {
  // Delays are in milliseconds, and 10'800'000 is three hours. The periodic check is scheduled
  // even with automatic updates off; only the early one at 8 seconds depends on that setting.
  agendar(c, 50, TipoTarefa::manutencao);
  const config::Ajustes ajustes = config::ler_ajustes(c.config);
  if (ajustes.atualizar_auto) agendar(c, 8'000, TipoTarefa::verificar_atualizacao, 0);
  agendar(c, 10'800'000, TipoTarefa::verificacao_periodica);
  if (ajustes.mobile) {
    // With a trusted phone on the list the bridge starts directly; without one, or without bridge
    // state, the search for a phone is opened instead.
    const bool tem_confiavel = c.ponte.estado && !mobile::lista_confiaveis(c.ponte).empty();
    agendar(c, 1'500, tem_confiavel ? TipoTarefa::iniciar_ponte : TipoTarefa::abrir_procura);
  }
  if (display::ler_ajustes_display(config::secao_display(c.config)).ligado)
    agendar(c, 2'500, TipoTarefa::iniciar_display);
}

}  // namespace controlador
