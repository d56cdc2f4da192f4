/*
 * Covers the steps that follow montar when the program starts: loading macros and registering hot
 * keys, restoring the equalizer, identifying the executable, raising the first notices and
 * scheduling the first tasks. Each step takes the assembled controller, reads its configuration
 * and leaves results in the controller, on the simulated disk or in the log. The order counts in
 * two places: macros are loaded before hot keys are registered, and the equalizer is restored
 * before its first write, which depends on the state found there.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "nucleo/comum/caminho.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/partida.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/equalizador/apo.h"
#include "nucleo/json/escrita.h"
#include "nucleo/json/valores.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using controlador::TipoTarefa;
using json::Valor;

// Keeps the controller and drops the forwarder, so nothing here can carry MIDI items; the wake
// callback does nothing.
controlador::Controlador controlador_com(apoio::MaquinaTemporaria& m, Valor cfg) {
  return std::move(controlador::montar(m.sistema(), std::move(cfg), [] {}).controlador);
}

std::vector<std::pair<uint32_t, uint32_t>> combinacoes(apoio::MaquinaTemporaria& m) {
  std::vector<std::pair<uint32_t, uint32_t>> r;
  // Entries with thread 0 are skipped, and the mask keeps just the four modifier bits (Alt 1, Ctrl
  // 2, Shift 4, Win 8), so extra registration flags do not disturb the comparison.
  for (const auto& a : m.maquina().atalhos().registrados())
    if (a.thread != 0) r.emplace_back(a.mods & 0xF, a.vk);
  // Sorted so that the tests do not depend on the order of registration.
  std::sort(r.begin(), r.end());
  return r;
}

TEST(Partida, MacrosDoArquivoEAtalhosRegistradosNaPartida) {
  apoio::MaquinaTemporaria m;
  const Valor teclas = Valor::array({{{"tipo", "teclas"}, {"params", {{"vk", 65}}}}});
  // One macro for each outcome: enabled with a hot key, disabled with one, without one, and one
  // whose action type is unknown. The last must be skipped with a log line and not stop the others
  // from loading.
  m.escrever(
      caminho::juntar(apoio::pasta_dados, "macros.json"),
      json::compacto(Valor::array({
          {{"id", "a1"}, {"nome", "Abrir"}, {"atalho", {{"vk", 75}, {"mods", {"ctrl", "shift"}}}}, {"acoes", teclas}},
          {{"id", "b2"},
           {"nome", "Parada"},
           {"config", {{"habilitada", false}}},
           {"atalho", {{"vk", 76}, {"mods", {"alt"}}}},
           {"acoes", teclas}},
          {{"id", "c3"}, {"nome", "Sem atalho"}, {"acoes", teclas}},
          {{"nome", "Ruim"}, {"acoes", Valor::array({{{"tipo", "pular"}}})}},
      })));
  auto c = controlador_com(m, {{"atalho", {{"mods", 3}, {"vk", 68}}}});
  controlador::carregar_macros(c);
  ASSERT_EQ(c.macros_atalhos.macros.size(), 3u);  // the invalid one is left out
  EXPECT_EQ(c.macros_atalhos.macros[0]["id"], "a1");
  EXPECT_NE(m.ler(apoio::arquivo_log).find("[macro] macro \"Ruim\" ignorada: tipo de ação desconhecido: pular"),
            std::string::npos);

  controlador::registrar_atalhos_iniciais(c);
  // The main hot key (Ctrl+Alt+D) and the one enabled macro with a hot key
  // (Ctrl+Shift+K); neither the disabled macro nor the one without.
  EXPECT_EQ(combinacoes(m), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 68}, {6, 75}}));
  EXPECT_EQ(c.macros_atalhos.atalhos_macros.size(), 1u);
  EXPECT_TRUE(c.macros_atalhos.atalhos_macros.contains("a1"));
  controlador::encerrar_macros_e_atalhos(c);
}

// A missing file is the normal first run: macros becomes an empty array, not null, and the log
// stays empty.
TEST(Partida, SemMacrosJsonNadaENenhumaLinha) {
  apoio::MaquinaTemporaria m;
  auto c = controlador_com(m, Valor::object());
  controlador::carregar_macros(c);
  EXPECT_TRUE(c.macros_atalhos.macros.is_array());
  EXPECT_TRUE(c.macros_atalhos.macros.empty());
  EXPECT_EQ(m.ler(apoio::arquivo_log), "");
}

// The include line is added if the equalizer is on in the settings or if eq_ligado_inicio is
// truthy, so 1 and "sim" count as well as true. Otherwise Equalizer APO's config.txt is left alone
// and the state stays pending.
TEST(Partida, IncludeDoEqualizadorNaPartidaEPrimeiraGravacao) {
  struct Caso {
    Valor config;
    bool incluir;
  };
  const Caso casos[] = {
      {Valor::object(), false},           {{{"eq_ligado_inicio", true}}, true},
      {{{"eq_ligado_inicio", 1}}, true},  {{{"eq_ligado_inicio", "sim"}}, true},
      {{{"eq_ligado_inicio", 0}}, false}, {{{"eq", {{"ligado", true}}}}, true},
  };
  for (const auto& caso : casos) {
    apoio::MaquinaTemporaria m;
    // Gives the machine an Equalizer APO with an empty config.txt; this is what makes pasta_config
    // hold a value, and it is dereferenced below without a check.
    ASSERT_TRUE(m.maquina().carregar({{"equalizer_apo", {{"config", ""}}}}));
    auto c = controlador_com(m, caso.config);
    controlador::restaurar_equalizador(c);
    const std::string pasta = *c.apo.pasta_config;
    const bool incluido =
        m.ler(caminho::juntar(pasta, "config.txt")).find("Include: pravex_eq.txt") != std::string::npos;
    EXPECT_EQ(incluido, caso.incluir) << json::compacto(caso.config);
    EXPECT_EQ(c.estado_apo, caso.incluir ? equalizador::apo_ok : equalizador::apo_pendente);
    // eq_ligado_inicio is read, not removed.
    EXPECT_EQ(c.config.contains("eq_ligado_inicio"), caso.config.contains("eq_ligado_inicio"));
  }

  // With the equalizer on, the file is written with the gains at once.
  apoio::MaquinaTemporaria m;
  ASSERT_TRUE(m.maquina().carregar({{"equalizer_apo", {{"config", ""}}}}));
  auto c = controlador_com(m, {{"eq", {{"ligado", true}, {"graves", 4.5}}}});
  controlador::restaurar_equalizador(c);
  const std::string arquivo = caminho::juntar(*c.apo.pasta_config, "pravex_eq.txt");
  ASSERT_EQ(m.ler(arquivo), equalizador::texto_arquivo_eq(false, {}));  // the include check's placeholder
  // Replaces the placeholder, which is switched off and has no gains, with the real settings;
  // until this call the equalizer has no effect even though the include is in place.
  controlador::gravar_equalizador_inicial(c);
  EXPECT_EQ(m.ler(arquivo), equalizador::texto_arquivo_eq(true, config::ganhos_eq(c.config)));
  EXPECT_NE(m.ler(arquivo).find("Gain 4.5 dB"), std::string::npos);

  // Off, or Equalizer APO not usable: nothing is written.
  for (const auto& [ligado, estado] :
       {std::pair{false, equalizador::apo_ok}, std::pair{true, equalizador::apo_sem_permissao}}) {
    apoio::MaquinaTemporaria outra;
    ASSERT_TRUE(outra.maquina().carregar({{"equalizer_apo", {{"config", ""}}}}));
    auto d = controlador_com(outra, {{"eq", {{"ligado", ligado}}}});
    // Set by hand because restaurar_equalizador is not run here; the write must obey both this
    // state and the switch in the settings.
    d.estado_apo = estado;
    controlador::gravar_equalizador_inicial(d);
    EXPECT_EQ(outra.ler(caminho::juntar(*d.apo.pasta_config, "pravex_eq.txt")), "") << ligado;
  }
}

TEST(Partida, IdentidadeDoPrograma) {
  apoio::MaquinaTemporaria m;
  auto c = controlador_com(m, Valor::object());
  // The name is the last part of the path in lowercase, while the folder keeps its case. With no
  // path known, the name becomes empty.
  controlador::identificar_programa(c, "/opt/Pravex/bin/PRAVEX");
  EXPECT_EQ(c.nome_exe, "pravex");
  EXPECT_EQ(c.acoes.pasta_executavel(c), std::optional<std::string>("/opt/Pravex/bin"));
  controlador::identificar_programa(c, std::nullopt);
  EXPECT_EQ(c.nome_exe, "");
}

// The notice depends on the first-run flag and on the version stored last time against the present
// 3.0.7. Whenever something is saved, the version is brought up to date and the news text emptied,
// so the same notice is not shown again at the next start.
TEST(Partida, AvisosIniciais) {
  struct Caso {
    const char* nome;
    bool primeira;
    json::Valor cfg;
    std::vector<std::string> ids;
    std::string texto;
    bool salva;
  };
  // The last row has the right version but leftover news: no notice is raised, yet the text is
  // cleared and saved. Without news, a generic sentence takes its place in the update notice.
  const std::vector<Caso> casos = {
      {"primeira", true, json::Valor::object(), {"boas_vindas"}, "", true},
      {"nova_versao_com_novidades",
       false,
       {{"ultima_versao", "3.0.6"}, {"novidades", "Novo mixer."}},
       {"atualizado"},
       "Novo mixer.",
       true},
      {"nova_versao_sem_novidades",
       false,
       {{"ultima_versao", "3.0.6"}},
       {"atualizado"},
       "Confira as melhorias desta versão.",
       true},
      {"mesma_versao", false, {{"ultima_versao", "3.0.7"}, {"novidades", ""}}, {}, "", false},
      {"mesma_versao_com_novidades", false, {{"ultima_versao", "3.0.7"}, {"novidades", "x"}}, {}, "", true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    apoio::MaquinaTemporaria m;
    auto c = controlador_com(m, caso.cfg);
    c.primeira_execucao = caso.primeira;
    controlador::avisos_iniciais(c);
    std::vector<std::string> ids;
    for (const auto& a : c.agenda.alertas) ids.push_back(a.id);
    EXPECT_EQ(ids, caso.ids);
    // The check for an empty list comes first because two of the rows raise no notice and have no
    // element 0.
    if (!ids.empty() && ids[0] == "atualizado") {
      EXPECT_EQ(c.agenda.alertas[0].titulo, "PRAVEX atualizado para a versão 3.0.7 beta");
      EXPECT_EQ(c.agenda.alertas[0].texto, caso.texto);
      EXPECT_FALSE(c.agenda.alertas[0].acao);
    }
    if (!ids.empty() && ids[0] == "boas_vindas") {
      EXPECT_EQ(c.agenda.alertas[0].acao, "apps");
      EXPECT_EQ(c.agenda.alertas[0].rotulo, "Escolher aplicativos");
    }
    // A file that was never written reads as empty text, so this tells whether the step saved the
    // configuration.
    const bool salvou = !m.ler(config::caminho_config(*m.sistema().ambiente)).empty();
    EXPECT_EQ(salvou, caso.salva);
    if (caso.salva) {
      EXPECT_EQ(c.config["ultima_versao"], "3.0.7");
      EXPECT_EQ(c.config["novidades"], "");
    }
  }
}

TEST(Partida, TarefasIniciais) {
  struct Caso {
    const char* nome;
    json::Valor cfg;
    std::vector<std::pair<TipoTarefa, uint64_t>> tarefas;  // kind, ms from now
  };
  using V = json::Valor;
  // Switching atualizar_auto off drops the check at 8 s but not the periodic one, whose 10,800,000
  // ms are 3 hours. The phone search opens here because no trusted phone is stored. The display
  // needs a real boolean: the text "true" does not start it, unlike the truthy values accepted for
  // the equalizer.
  const std::vector<Caso> casos = {
      {"padrao",
       V::object(),
       {{TipoTarefa::manutencao, 50},
        {TipoTarefa::verificar_atualizacao, 8000},
        {TipoTarefa::verificacao_periodica, 10'800'000}}},
      {"sem_atualizar",
       {{"atualizar_auto", false}},
       {{TipoTarefa::manutencao, 50}, {TipoTarefa::verificacao_periodica, 10'800'000}}},
      {"celular_sem_confiaveis_e_display",
       {{"atualizar_auto", false}, {"mobile", true}, {"display", {{"ligado", true}}}},
       {{TipoTarefa::manutencao, 50},
        {TipoTarefa::verificacao_periodica, 10'800'000},
        {TipoTarefa::abrir_procura, 1500},
        {TipoTarefa::iniciar_display, 2500}}},
      {"display_ligado_em_texto",
       {{"atualizar_auto", false}, {"display", {{"ligado", "true"}}}},
       {{TipoTarefa::manutencao, 50}, {TipoTarefa::verificacao_periodica, 10'800'000}}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    apoio::MaquinaTemporaria m;
    auto c = controlador_com(m, caso.cfg);
    // The simulated clock stands still between this reading and the scheduling, so due times can
    // be compared exactly.
    const auto agora = m.sistema().relogio->monotonico();
    controlador::tarefas_iniciais(c);
    // Stops the test on a different count, as the loop indexes both lists together. Tasks are
    // compared in the order they were added, not by due time: the 3-hour one comes before the one
    // at 1500 ms.
    ASSERT_EQ(c.agenda.tarefas.size(), caso.tarefas.size());
    for (std::size_t i = 0; i < caso.tarefas.size(); ++i) {
      EXPECT_EQ(c.agenda.tarefas[i].tipo, caso.tarefas[i].first);
      EXPECT_EQ(c.agenda.tarefas[i].vence, controlador::somar_ms(agora, caso.tarefas[i].second));
    }
  }
}

}  // namespace
