/*
 * Checks the window rules in ui::janela: page titles, the fading veil, the unread badge, sizes,
 * the narrow menu and the grab strips along the window's borders. Most tests call a function with
 * literals on both sides of a threshold. The border tests take the list of strips for a window
 * size and probe it, first with points and then pair by pair.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "nucleo/ui/janela.h"

namespace {

// The page arrives as a double, so a tiny drift such as 2.0000005 still counts as page 2, while
// 2.01, negatives and unknown numbers all take the settings title.
TEST(RegrasJanela, TituloDaPagina) {
  struct {
    double pagina;
    const char* titulo;
  } casos[] = {{0, "Início"},         {1, "Aplicativos"},       {2, "Microfone"},
               {3, "Equalizador"},    {4, "Configurações"},     {7, "Configurações"},
               {-1, "Configurações"}, {2.0000005, "Microfone"}, {2.01, "Configurações"}};
  for (const auto& c : casos) EXPECT_EQ(ui::janela::titulo_pagina(c.pagina), c.titulo) << c.pagina;
}

// Each result is fed back in as the next level, so this follows the whole fade down to exactly 0.
TEST(RegrasJanela, VeuLimpaEmQuatroPassos) {
  double nivel = ui::janela::nivel_veu_troca;
  const double esperados[] = {0.2, 0.1, 0.05, 0};
  for (double e : esperados) {
    nivel = ui::janela::passo_veu(nivel);
    EXPECT_DOUBLE_EQ(nivel, e);
  }
  EXPECT_EQ(ui::janela::passo_veu(0), 0);
  // Levels off the ladder do not halve: 0.07 drops straight to 0 and 0.9 enters at 0.2.
  EXPECT_EQ(ui::janela::passo_veu(0.07), 0);
  EXPECT_EQ(ui::janela::passo_veu(0.9), 0.2);
}

TEST(RegrasJanela, SeloDeNaoLidas) {
  EXPECT_FALSE(ui::janela::texto_selo(0));
  EXPECT_FALSE(ui::janela::texto_selo(-3));
  EXPECT_EQ(ui::janela::texto_selo(1), "1");
  EXPECT_EQ(ui::janela::texto_selo(9), "9");
  EXPECT_EQ(ui::janela::texto_selo(10), "9+");
  EXPECT_EQ(ui::janela::texto_selo(250), "9+");
}

TEST(RegrasJanela, TamanhoImplicito) {
  EXPECT_EQ(ui::janela::tamanho_implicito(30, 20), 30);
  EXPECT_EQ(ui::janela::tamanho_implicito(10, 20), 20);
  // A NaN first size must lose to the second one instead of spreading into the layout.
  EXPECT_EQ(ui::janela::tamanho_implicito(std::nan(""), 20), 20);
}

TEST(RegrasJanela, MenuEstreito) {
  EXPECT_TRUE(ui::janela::menu_estreito(99.9));
  EXPECT_FALSE(ui::janela::menu_estreito(100));
  EXPECT_TRUE(ui::janela::menu_estreito(72));
}

TEST(RegrasJanela, BordasCobremOsCantosSemSobreposicao) {
  const double w = 1040, h = 684;
  const auto bordas = ui::janela::bordas(w, h);
  struct {
    double x, y;
    int codigo;
  } pontos[] = {{0, 300, 10},   {7.5, 6, 10},    {1039, 300, 11}, {500, 0, 12},    {500, 4.9, 12},
                {500, 683, 15}, {14, 683, 15},   {0, 0, 13},      {14.5, 5.5, 13}, {1039, 0, 14},
                {0, 683, 16},   {13.5, 670, 16}, {1039, 683, 17}, {1026, 670, 17}};
  for (const auto& p : pontos) {
    // Collecting the code of every strip that holds the point lets one comparison catch both a gap
    // (empty set) and an overlap (two codes).
    std::set<int> achados;
    for (const auto& b : bordas)
      if (b.area.contem(p.x, p.y)) achados.insert(b.codigo);
    EXPECT_EQ(achados, std::set<int>{p.codigo}) << p.x << "," << p.y;
  }
  // Inside the window away from the edges nothing is grabbed.
  for (const auto& b : bordas) EXPECT_FALSE(b.area.contem(520, 342));
  // Index 2 relies on the order of the returned list. The far side is exclusive: 4.9 is inside, 5
  // is not.
  EXPECT_FALSE(bordas[2].area.contem(500, 5));  // the top edge is 5 px high
  // Each code's sides, and unknown codes.
  using namespace ui::janela;
  EXPECT_EQ(lados_do_codigo(10), esquerda);
  EXPECT_EQ(lados_do_codigo(11), direita);
  EXPECT_EQ(lados_do_codigo(12), topo);
  EXPECT_EQ(lados_do_codigo(13), topo | esquerda);
  EXPECT_EQ(lados_do_codigo(14), topo | direita);
  EXPECT_EQ(lados_do_codigo(15), base);
  EXPECT_EQ(lados_do_codigo(16), base | esquerda);
  EXPECT_EQ(lados_do_codigo(17), base | direita);
  EXPECT_FALSE(lados_do_codigo(9));
  EXPECT_FALSE(lados_do_codigo(18));
}

TEST(RegrasJanela, BordasNuncaSeSobrepoem) {
  const auto bordas = ui::janela::bordas(640, 400);
  for (size_t i = 0; i < bordas.size(); ++i)
    for (size_t j = i + 1; j < bordas.size(); ++j) {
      const auto& a = bordas[i].area;
      const auto& b = bordas[j].area;
      // Strict comparisons let strips share a border line without counting as overlapping.
      const bool sobrepoe =
          a.x < b.x + b.largura && b.x < a.x + a.largura && a.y < b.y + b.altura && b.y < a.y + a.altura;
      EXPECT_FALSE(sobrepoe) << bordas[i].codigo << " e " << bordas[j].codigo;
    }
}

}  // namespace
