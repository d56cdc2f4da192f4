/*
 * Checks the readers that turn environment text into test hooks, and the arithmetic for the first
 * window placement and the wait before the next frame. The readers take malformed input without
 * failing: they fall back to a default, drop the piece or return nothing, depending on the value.
 */
#include <gtest/gtest.h>

#include "nucleo/modo_view/ganchos.h"
#include "nucleo/modo_view/sessao.h"
#include "plataforma/simulada/ambiente_simulado.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

TEST(GanchosView, Depois) {
  // An absent, empty, signed-negative, padded, non-decimal or overflowing value gives the default
  // 2500. A leading plus is accepted only when digits follow it.
  const struct {
    std::optional<std::string> valor;
    uint64_t ms;
  } casos[] = {
      {std::nullopt, 2500}, {"", 2500},    {"+", 2500},   {"+1000", 1000}, {"1000", 1000},
      {"-5", 2500},         {"1e3", 2500}, {"abc", 2500}, {" 10", 2500},   {"99999999999999999999999", 2500},
  };
  for (const auto& c : casos) EXPECT_EQ(modo_view::ler_depois(c.valor), c.ms) << c.valor.value_or("<nada>");
}

TEST(GanchosView, Cliques) {
  using V = std::vector<std::pair<double, double>>;
  EXPECT_EQ(modo_view::ler_cliques("450,300;semvirgula;10,20"), (V{{450, 300}, {10, 20}}));
  // Blanks are not trimmed: they count as 0; everything after the first comma is y.
  EXPECT_EQ(modo_view::ler_cliques(" 5,7;1,2,3;;x,4.5"), (V{{0, 7}, {1, 0}, {0, 4.5}}));
  EXPECT_TRUE(modo_view::ler_cliques("").empty());
}

TEST(GanchosView, EstadoDeTeste) {
  apoio::MaquinaTemporaria m;
  m.escrever("C:\\t\\capa.png", "PNGBYTES");
  const auto t = modo_view::ler_estado_teste(
      R"({"titulo":"T","tocando":true,"pos":3.5,"capa_id":-4,"barras":[0.5,"x",1],
          "linhas":[[1.5,"um"],"errada",[2]],"capa":"C:\\t\\capa.png"})",
      m.maquina().arquivos());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->titulo, "T");
  EXPECT_TRUE(t->tocando);
  EXPECT_EQ(t->pos, 3.5);
  // A negative id becomes 0 instead of wrapping to a huge unsigned number.
  EXPECT_EQ(t->capa_id, 0u);
  // A bar that is not a number is left out, whereas a malformed lyric line below keeps its place
  // with time 0 and empty text.
  EXPECT_EQ(t->barras, (std::vector<double>{0.5, 1}));
  ASSERT_EQ(t->linhas.size(), 3u);
  EXPECT_EQ(t->linhas[0], (letra::LinhaLetra{1.5, "um"}));
  EXPECT_EQ(t->linhas[1], (letra::LinhaLetra{0, ""}));
  EXPECT_EQ(t->linhas[2], (letra::LinhaLetra{2, ""}));
  ASSERT_TRUE(t->capa);
  EXPECT_EQ(std::string(t->capa->begin(), t->capa->end()), "PNGBYTES");
  // Not an object: all defaults; not JSON: no test state; a missing cover: none.
  const auto vazio = modo_view::ler_estado_teste("[1]", m.maquina().arquivos());
  ASSERT_TRUE(vazio);
  EXPECT_TRUE(vazio->titulo.empty());
  EXPECT_FALSE(modo_view::ler_estado_teste("{", m.maquina().arquivos()));
  EXPECT_FALSE(modo_view::ler_estado_teste(R"({"capa":"C:\\nada.png"})", m.maquina().arquivos())->capa);
}

TEST(GanchosView, SoEmModoDeTesteExcetoTempos) {
  apoio::MaquinaTemporaria m;
  m.escrever("C:\\t\\estado.json", R"({"titulo":"X"})");
  plataforma::simulada::AmbienteSimulado amb;
  amb.definir("PRAVEX_VIEW_ESTADO", "C:\\t\\estado.json");
  amb.definir("PRAVEX_VIEW_CARD", "letra");
  amb.definir("PRAVEX_VIEW_CLIQUE", "1,2");
  // Being defined is enough for this one, even when empty, and it is the only hook here that works
  // without PRAVEX_TESTE.
  amb.definir("PRAVEX_VIEW_TEMPOS", "");
  auto g = modo_view::ler_ganchos(amb, m.maquina().arquivos());
  EXPECT_FALSE(g.teste);
  EXPECT_FALSE(g.card);
  EXPECT_TRUE(g.cliques.empty());
  EXPECT_TRUE(g.tempos);
  amb.definir("PRAVEX_TESTE", "1");
  g = modo_view::ler_ganchos(amb, m.maquina().arquivos());
  ASSERT_TRUE(g.teste);
  EXPECT_EQ(g.teste->titulo, "X");
  EXPECT_EQ(g.card, 2);
  EXPECT_EQ(g.cliques.size(), 1u);
  EXPECT_EQ(g.teste->depois_ms, 2500u);
  EXPECT_FALSE(modo_view::ler_card("outro"));
}

TEST(SessaoView, ColocacaoCentradaOuPresaAoCanto) {
  // 150 %: 1353 x 1038 centred in the work area.
  EXPECT_EQ(modo_view::colocacao_inicial({0, 0, 1920, 1080}, 1.5), (modo_view::Colocacao{283, 21, 1353, 1038}));
  // The area is only 1000 x 800, so centring would push the window out past the left and top
  // edges. It starts at the area's corner instead.
  EXPECT_EQ(modo_view::colocacao_inicial({100, 50, 1100, 850}, 1.5), (modo_view::Colocacao{100, 50, 1353, 1038}));
  // On a monitor left of the main one the offset is added to a negative origin: -1920 + (1920 -
  // 902) / 2 = -1411.
  EXPECT_EQ(modo_view::colocacao_inicial({-1920, 0, 0, 1040}, 1.0), (modo_view::Colocacao{-1411, 174, 902, 692}));
}

TEST(SessaoView, AtrasoSeguinteNuncaAbaixoDe2) {
  EXPECT_EQ(modo_view::atraso_seguinte(16, 10), 6u);
  EXPECT_EQ(modo_view::atraso_seguinte(16, 14), 2u);
  // 16 - 15 leaves 1, raised to 2. A frame that overran its budget, as in 16 - 40, also gives 2.
  EXPECT_EQ(modo_view::atraso_seguinte(16, 15), 2u);
  EXPECT_EQ(modo_view::atraso_seguinte(16, 40), 2u);
  EXPECT_EQ(modo_view::atraso_seguinte(500, 0), 500u);
}

}  // namespace
