/*
 * Checks what surrounds the preview's drawing: reading its settings, making up the animated
 * sample, and running one frame through quadro_previa. The settings tests write widget.json and
 * letra.json to a temporary machine and compare the result with the defaults plus a few overrides.
 * The frame tests replace the drawing function with a lambda, which records the times it is given
 * or makes the frame slow. They move a virtual clock, so no test waits in real time. Between
 * frames, the cached settings and the clock live in tela.previa.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/janela/raiz_gravadora.h"
#include "app/main/previa_widget.h"
#include "app/main/roda.h"
#include "app/vinculo/estado_tela.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/vista.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;

// Each file is accepted or refused as a whole, and apart from the other: one value of a wrong type
// brings back every default of its file, while the other file still counts.
TEST(AjustesPrevia, DocumentosLidosPorInteiroOuNada) {
  const auto padrao = app::main::padrao_ajustes_previa();
  struct Caso {
    // Null means the file is not written at all.
    const char* widget;
    const char* letra;
    Valor widget_esperado, letra_esperada;  // overrides on the defaults; null: all defaults
  };
  const Caso casos[] = {
      {nullptr, nullptr, nullptr, nullptr},  // missing files
      {R"({"tam":150,"estilo":"ondas","atalho":{"vk":1}})",
       R"({"caixa":true})",  // keys outside the table ignored
       {{"tam", 150}, {"estilo", "ondas"}},
       {{"caixa", true}}},
      {R"({"tam":"grande","cor":"#000000"})", R"({"v":1.5})", nullptr, nullptr},    // a wrong type: every default
      {R"({"cor":"#111111","cor":"#222222"})", R"({"v":3})", nullptr, {{"v", 3}}},  // a key given twice
      {R"([true,true,"dir"])",
       R"(["Roboto",120])",
       {{"ligado", true}, {"letra", true}, {"pos", "dir"}},
       {{"fonte", "Roboto"}, {"tam", 120}}},  // the field order
      {R"({"x":null,"y":-20,"opac":42.5})", "{não é json", {{"y", -20}, {"opac", 42.5}}, nullptr},
      {R"({"x":1.5})", R"([])", nullptr, nullptr},  // x takes integers only
  };
  for (const auto& c : casos) {
    // A new machine for each case keeps one row's files from reaching the next.
    apoio::MaquinaTemporaria m;
    if (c.widget) m.escrever(caminho::juntar(apoio::pasta_dados, "widget.json"), c.widget);
    if (c.letra) m.escrever(caminho::juntar(apoio::pasta_dados, "letra.json"), c.letra);
    const auto lidos = app::main::ler_ajustes_widget_letra(m.sistema());
    // Copies of the defaults take the overrides, so the expected values also prove that the
    // settings not named stayed at their default.
    Valor w = padrao.widget, l = padrao.letra;
    if (!c.widget_esperado.is_null()) w.update(c.widget_esperado);
    if (!c.letra_esperada.is_null()) l.update(c.letra_esperada);
    EXPECT_EQ(lidos.widget, w) << (c.widget ? c.widget : "-");
    EXPECT_EQ(lidos.letra, l) << (c.letra ? c.letra : "-");
  }
  // The counts pin the set of settings: adding or removing one means changing them here too.
  EXPECT_EQ(padrao.widget.size(), 27u);
  EXPECT_EQ(padrao.widget["cor"], "#c77bff");
  EXPECT_EQ(padrao.widget["x"], nullptr);
  EXPECT_EQ(padrao.letra.size(), 8u);
}

TEST(AmostraWidget, EstadoAnimadoETextos) {
  const auto a = app::main::amostra_widget(0, "", "", 7);
  EXPECT_EQ(a.titulo, "Nome da música");
  EXPECT_EQ(a.artista, "Artista");
  EXPECT_EQ(app::main::linha_titulo_previa(a), "Nome da música · Artista");
  ASSERT_EQ(a.barras.size(), 60u);
  // At t = 0 both sine terms of bar 0 are zero, which leaves the base of 0.35.
  EXPECT_DOUBLE_EQ(a.barras[0], 0.35);
  // The angles grow by 0.22 and 0.09 per bar, so bar 10 has 2.2 and 0.9, about 0.75 in all.
  EXPECT_DOUBLE_EQ(a.barras[10], 0.35 + 0.3 * std::sin(2.2) + 0.2 * std::sin(0.9));
  EXPECT_DOUBLE_EQ(a.grave, 0.7);  // a beat at the start of every 0.9 s
  EXPECT_EQ(a.capa_id, 7u);
  const auto b = app::main::amostra_widget(5.0, "Faixa", "Banda", 0);
  EXPECT_EQ(app::main::linha_titulo_previa(b), "Faixa · Banda");
  // 5.0 s is 0.5 s into a beat, after five periods of 0.9 s, and the bass has died down to 0.05.
  EXPECT_DOUBLE_EQ(b.grave, 0.05);
  // The position wraps at the duration of 4 s: 5.0 becomes 1.0.
  EXPECT_DOUBLE_EQ(b.pos, 1.0);
  EXPECT_DOUBLE_EQ(b.dur, 4);
  // The formula alone could fall to 0.35 - 0.3 - 0.2 = -0.15, and a bar must not be negative.
  for (double v : b.barras) EXPECT_GE(v, 0);

  EXPECT_EQ(app::main::linha_letra_previa({{"caixa", false}}), "Letra da música aparecendo aqui ♪");
  // Upper case has to cover accented letters too: "música" becomes "MÚSICA".
  EXPECT_EQ(app::main::linha_letra_previa({{"caixa", true}}), "LETRA DA MÚSICA APARECENDO AQUI ♪");
}

// Three frames are drawn: at the start, 500 ms later, and again at that same moment after the
// settings are cleared.
TEST(QuadroPrevia, RelogioEAjustesEmCache) {
  apoio::MaquinaTemporaria m;
  auto c = std::move(controlador::montar(m.sistema(), Valor::object(), [] {}).controlador);
  app::janela::RaizGravadora raiz;
  app::vinculo::EstadoTela tela;
  tela.raiz = &raiz;
  m.escrever(caminho::juntar(apoio::pasta_dados, "letra.json"), R"({"caixa":true})");
  std::vector<std::pair<double, double>> tempos;
  // Keeps the (t, dt) pair of each frame. The record holds just the title, which does not change
  // with time, so later frames give an equal value.
  const app::main::DesenharPrevia desenhar = [&](const app::main::QuadroPrevia& q) {
    tempos.emplace_back(q.t, q.dt);
    EXPECT_EQ(q.largura_disponivel, 700);
    app::janela::Estrutura e;
    e["titulo"] = app::main::linha_titulo_previa(q.amostra);
    return std::optional(e);
  };
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c), desenhar, 700);
  ASSERT_TRUE(tela.previa);
  ASSERT_TRUE(tela.previa->ajustes);
  EXPECT_EQ(tela.previa->ajustes->letra["caixa"], true);
  EXPECT_EQ(std::get<std::string>(raiz.previa_widget().at("titulo")), "Nome da música · Artista");
  // The settings stay cached: a changed file is read only after they are cleared.
  m.escrever(caminho::juntar(apoio::pasta_dados, "letra.json"), R"({"caixa":false})");
  m.maquina().relogio().avancar(std::chrono::milliseconds(500));
  // Emptied so that the check below sees the second frame's writes and not the first's.
  raiz.escritas.clear();
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c), desenhar, 700);
  EXPECT_EQ(tela.previa->ajustes->letra["caixa"], true);
  EXPECT_TRUE(raiz.escritas.empty());  // the same value is not written again
  // Just the settings are dropped. The clock in tela.previa stays, which is why the third frame
  // has a dt of 0 and not a new start.
  tela.previa->ajustes.reset();
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c), desenhar, 700);
  EXPECT_EQ(tela.previa->ajustes->letra["caixa"], false);
  // The second frame was drawn although its equal record was not written.
  ASSERT_EQ(tempos.size(), 3u);
  EXPECT_DOUBLE_EQ(tempos[0].first, 0);
  // t is the full time since the first frame; the cap of 0.2 applies to dt alone.
  EXPECT_DOUBLE_EQ(tempos[1].first, 0.5);
  EXPECT_DOUBLE_EQ(tempos[1].second, 0.2);  // dt is capped
  EXPECT_DOUBLE_EQ(tempos[2].second, 0);
}

// A frame that takes 350 ms sets a flag and is logged, and later calls do not draw until the
// cached settings are cleared.
TEST(QuadroPrevia, QuadroLentoParaAAnimacaoAteUmAjusteMudar) {
  apoio::MaquinaTemporaria m;
  auto c = std::move(controlador::montar(m.sistema(), Valor::object(), [] {}).controlador);
  app::janela::RaizGravadora raiz;
  app::vinculo::EstadoTela tela;
  tela.raiz = &raiz;
  int quadros = 0;
  // The virtual clock moves inside the drawing call, so quadro_previa measures 350 ms. No record
  // is returned, and the delay still counts.
  const app::main::DesenharPrevia lento = [&](const app::main::QuadroPrevia&) {
    ++quadros;
    m.maquina().relogio().avancar(std::chrono::milliseconds(350));
    return std::optional<app::janela::Estrutura>{};
  };
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c), lento, 500);
  // The flag belongs to the process and not to `tela`, so it can carry over into another test.
  EXPECT_TRUE(app::main::previa_travada().load());
  // Kept whole, to be compared with the log after the second slow frame.
  const std::string log = m.ler(apoio::arquivo_log);
  EXPECT_NE(log.find("amostra do widget lenta (350 ms): animação parada"), std::string::npos) << log;
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c), lento, 500);
  EXPECT_EQ(quadros, 1);         // stands still
  tela.previa->ajustes.reset();  // a setting changed
  // Clearing the settings lets one more frame be drawn, though the last one was slow.
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c), lento, 500);
  EXPECT_EQ(quadros, 2);
  // The second slow frame logs nothing more.
  EXPECT_EQ(m.ler(apoio::arquivo_log), log);
}

}  // namespace
