/*
 * Checks the parsing and bookkeeping around start-up: the page argument, the text hooks that
 * inject alerts, clicks and actions, and the window size kept in the config. The tables pair an
 * input with its expected result, where std::nullopt or an empty list means there was no usable
 * value. Tests that need a controller build it on a temporary machine, so clock and config file
 * belong to the test alone.
 */
#include <gtest/gtest.h>

#include "app/main/partida.h"
#include "app/main/vigia.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/valores.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using app::main::EventoPonteiro;
using T = EventoPonteiro::Tipo;

controlador::Controlador controlador_com(apoio::MaquinaTemporaria& m, json::Valor cfg) {
  return std::move(controlador::montar(m.sistema(), std::move(cfg), [] {}).controlador);
}

TEST(Partida, PaginaDoArgumento) {
  // Names match by exact case. The last --pagina decides even when it is unknown: apps then nada
  // gives no page, not 1.
  const std::vector<std::pair<std::vector<std::string>, std::optional<int>>> casos = {
      {{"pravex", "--pagina=mic"}, 2},
      {{"pravex", "--pagina=MIC"}, std::nullopt},
      {{"pravex", "--pagina=xyz"}, std::nullopt},
      {{"pravex", "--pagina"}, std::nullopt},
      {{"pravex", "--pagina="}, std::nullopt},
      {{"pravex", "--pagina=eq", "--pagina=apps"}, 1},
      {{"pravex", "--pagina=apps", "--pagina=nada"}, std::nullopt},  // the last one counts
      {{"pravex", "--pagina=ajustes"}, 4},
      {{"pravex", "--pagina=inicio"}, 0},
  };
  for (const auto& [args, esperado] : casos) EXPECT_EQ(app::main::pagina_do_argumento(args), esperado) << args.back();
}

// What start-up does with PRAVEX_NOTIF.
void alertas_de_teste(controlador::Controlador& c, std::string_view texto) {
  // Alerts are replaced only if the text yields a list; otherwise the controller keeps its own.
  if (auto a = app::main::alertas_de_teste(texto, controlador::agora_relogio(*c.sistema.relogio)))
    controlador::substituir_alertas(c, std::move(*a));
}

TEST(Partida, AlertasDeTeste) {
  apoio::MaquinaTemporaria m;
  auto c = controlador_com(m, json::Valor::object());
  c.alterado = false;
  alertas_de_teste(c, "nao json");
  alertas_de_teste(c, "{\"id\":1}");
  EXPECT_TRUE(c.agenda.alertas.empty());
  EXPECT_FALSE(c.alterado);
  // ha is an age in seconds, so the hour is the clock's reading minus 120. An id that is not text
  // becomes empty, yet its alert is kept.
  alertas_de_teste(c, R"([{"id":"a","tipo":"info","titulo":"T","texto":"x","ha":120},{"id":5,"acao":"apps"}])");
  ASSERT_EQ(c.agenda.alertas.size(), 2u);
  EXPECT_EQ(c.agenda.alertas[0].id, "a");
  EXPECT_FALSE(c.agenda.alertas[0].acao);
  EXPECT_DOUBLE_EQ(c.agenda.alertas[0].hora, controlador::agora_relogio(*m.sistema().relogio) - 120);
  EXPECT_EQ(c.agenda.alertas[1].id, "");
  EXPECT_EQ(c.agenda.alertas[1].acao, "apps");
  EXPECT_TRUE(c.alterado);
}

TEST(GanchosDeTeste, AbrirAcaoEClique) {
  // Missing or unreadable numbers become 0; spaces and a leading sign are accepted.
  EXPECT_EQ(app::main::numeros_abrir("4, 3 ,1"), (std::array<int, 3>{4, 3, 1}));
  EXPECT_EQ(app::main::numeros_abrir("2"), (std::array<int, 3>{2, 0, 0}));
  EXPECT_EQ(app::main::numeros_abrir("x,-1,+2"), (std::array<int, 3>{0, -1, 2}));
  // Pieces split at the first equals sign, so a=b=c gives the value b=c; a piece without one is
  // dropped.
  EXPECT_EQ(app::main::acoes_teste("c:vu=false;w:ligado=true;sem;;a=b=c"),
            (std::vector<std::pair<std::string, std::string>>{{"c:vu", "false"}, {"w:ligado", "true"}, {"a", "b=c"}}));
  // A plain point becomes move, press, move, release. With > the pointer travels between press and
  // release, ~ leaves the button down, and ? only moves. An unreadable coordinate counts as 0, but
  // a point without its comma yields no events.
  const std::vector<std::pair<const char*, std::vector<EventoPonteiro>>> casos = {
      {"abc", {}},
      {"a,b", {{T::mover, 0, 0}, {T::pressionar, 0, 0}, {T::mover, 0, 0}, {T::soltar, 0, 0}}},
      {"5,5;50,50",
       {{T::mover, 5, 5},
        {T::pressionar, 5, 5},
        {T::mover, 5, 5},
        {T::soltar, 5, 5},
        {T::mover, 50, 50},
        {T::pressionar, 50, 50},
        {T::mover, 50, 50},
        {T::soltar, 50, 50}}},
      {"10,10>200,10", {{T::mover, 10, 10}, {T::pressionar, 10, 10}, {T::mover, 200, 10}, {T::soltar, 200, 10}}},
      {"10,10~200,10", {{T::mover, 10, 10}, {T::pressionar, 10, 10}, {T::mover, 200, 10}}},
      {"300,50?", {{T::mover, 300, 50}}},
      {"300?", {}},
      {"1,2>3", {}},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(app::main::eventos_clique(texto), esperado) << texto;
}

TEST(VigiaJanela, TamanhoEMaximizada) {
  struct Caso {
    const char* nome;
    json::Valor cfg;
    app::main::LeituraJanela j;
    json::Valor janela;  // null: absent
    json::Valor maximizada;
    bool salva;
  };
  using V = json::Valor;
  // The flags read, in order: shown at least once, visible now, minimized, maximized; width and
  // height follow.
  const app::main::LeituraJanela normal{true, true, false, false, 1000, 700};
  // A maximized window stores only its flag, so 1920 by 1080 does not overwrite the 1200 by 800 to
  // go back to. A hidden, minimized, never shown or too small window changes nothing.
  const std::vector<Caso> casos = {
      {"maximizada_guarda_so_o_estado",
       {{"janela", {1200, 800}}},
       {true, true, false, true, 1920, 1080},
       V::array({1200, 800}),
       true,
       true},
      {"restaurada_guarda_tamanho",
       {{"janela", {1200, 800}}, {"janela_maximizada", true}},
       normal,
       V::array({1000, 700}),
       false,
       true},
      {"pequena_demais",
       {{"janela", {1200, 800}}},
       {true, true, false, false, 600, 380},
       V::array({1200, 800}),
       nullptr,
       false},
      {"igual", {{"janela", {1000, 700}}}, normal, V::array({1000, 700}), nullptr, false},
      {"escondida", V::object(), {true, false, false, false, 1000, 700}, nullptr, nullptr, false},
      {"nunca_mostrada", V::object(), {false, true, false, false, 1000, 700}, nullptr, nullptr, false},
      {"minimizada", V::object(), {true, true, true, false, 1000, 700}, nullptr, nullptr, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    apoio::MaquinaTemporaria m;
    auto c = controlador_com(m, caso.cfg);
    controlador::editar_config(c, [&](config::Configuracao& cfg) { return app::main::vigiar_janela(cfg, caso.j); });
    const json::Valor* j = json::membro(c.config, "janela");
    EXPECT_EQ(j ? *j : V(nullptr), caso.janela);
    const json::Valor* mx = json::membro(c.config, "janela_maximizada");
    EXPECT_EQ(mx ? *mx : V(nullptr), caso.maximizada);
    // The starting config was given in memory, so text in the file can only come from this edit.
    EXPECT_EQ(!m.ler(config::caminho_config(*m.sistema().ambiente)).empty(), caso.salva);
  }
}

TEST(VigiaJanela, TamanhoSalvo) {
  using V = json::Valor;
  // A small size is raised to 640 by 400, while a negative, fractional, incomplete or non-array
  // one is refused outright.
  const std::vector<std::pair<V, std::optional<std::pair<int, int>>>> casos = {
      {{{"janela", {1200, 800}}}, std::pair{1200, 800}},
      {{{"janela", {100, 100}}}, std::pair{640, 400}},
      {{{"janela", {-1, 800}}}, std::nullopt},
      {{{"janela", {1200.5, 800}}}, std::nullopt},
      {{{"janela", {1200}}}, std::nullopt},
      {{{"janela", "1200x800"}}, std::nullopt},
      {V::object(), std::nullopt},
  };
  for (const auto& [cfg, esperado] : casos) EXPECT_EQ(app::main::tamanho_janela_salvo(cfg), esperado) << cfg.dump();
}

}  // namespace
