#include <gtest/gtest.h>

#include <algorithm>

#include "app/main/montagem.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/partida.h"
#include "nucleo/equalizador/apo.h"
#include "nucleo/json/escrita.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;

controlador::Controlador controlador_com(apoio::MaquinaTemporaria& m, Valor cfg) {
  return std::move(controlador::montar(m.sistema(), std::move(cfg), [] {}).controlador);
}

std::vector<std::pair<uint32_t, uint32_t>> combinacoes(apoio::MaquinaTemporaria& m) {
  std::vector<std::pair<uint32_t, uint32_t>> r;
  for (const auto& a : m.maquina().atalhos().registrados())
    if (a.thread != 0) r.emplace_back(a.mods & 0xF, a.vk);
  std::sort(r.begin(), r.end());
  return r;
}

TEST(Montagem, MacrosDoArquivoEAtalhosRegistradosNaPartida) {
  apoio::MaquinaTemporaria m;
  const Valor teclas = Valor::array({{{"tipo", "teclas"}, {"params", {{"vk", 65}}}}});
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

TEST(Montagem, SemMacrosJsonNadaENenhumaLinha) {
  apoio::MaquinaTemporaria m;
  auto c = controlador_com(m, Valor::object());
  controlador::carregar_macros(c);
  EXPECT_TRUE(c.macros_atalhos.macros.is_array());
  EXPECT_TRUE(c.macros_atalhos.macros.empty());
  EXPECT_EQ(m.ler(apoio::arquivo_log), "");
}

TEST(Montagem, IncludeDoEqualizadorNaPartidaEPrimeiraGravacao) {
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
  controlador::gravar_equalizador_inicial(c);
  EXPECT_EQ(m.ler(arquivo), equalizador::texto_arquivo_eq(true, config::ganhos_eq(c.config)));
  EXPECT_NE(m.ler(arquivo).find("Gain 4.5 dB"), std::string::npos);

  // Off, or Equalizer APO not usable: nothing is written.
  for (const auto& [ligado, estado] :
       {std::pair{false, equalizador::apo_ok}, std::pair{true, equalizador::apo_sem_permissao}}) {
    apoio::MaquinaTemporaria outra;
    ASSERT_TRUE(outra.maquina().carregar({{"equalizer_apo", {{"config", ""}}}}));
    auto d = controlador_com(outra, {{"eq", {{"ligado", ligado}}}});
    d.estado_apo = estado;
    controlador::gravar_equalizador_inicial(d);
    EXPECT_EQ(outra.ler(caminho::juntar(*d.apo.pasta_config, "pravex_eq.txt")), "") << ligado;
  }
}

TEST(Montagem, IdentidadeDoPrograma) {
  apoio::MaquinaTemporaria m;
  auto c = controlador_com(m, Valor::object());
  controlador::identificar_programa(c, "/opt/Pravex/bin/PRAVEX");
  EXPECT_EQ(c.nome_exe, "pravex");
  EXPECT_EQ(c.acoes.pasta_executavel(c), std::optional<std::string>("/opt/Pravex/bin"));
  controlador::identificar_programa(c, std::nullopt);
  EXPECT_EQ(c.nome_exe, "");
}

TEST(Montagem, EstadoDaTelaAntesDoTema) {
  apoio::MaquinaTemporaria m;
  app::vinculo::EstadoTela t;
  app::main::preparar_tela(t, nullptr, nullptr, m.sistema());
  EXPECT_EQ(t.tipo_tema, 255);  // none applied yet
  ASSERT_TRUE(t.medidor_microfone);
  EXPECT_TRUE(t.medidor_microfone->compacto);
  EXPECT_LE(t.medidor_microfone->largura, 220u);
  EXPECT_TRUE(t.captura);
}

}  // namespace
