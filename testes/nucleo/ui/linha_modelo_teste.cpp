/*
 * Checks difere, which tells whether two settings rows differ in any field. The tests start from
 * one sample row, change a copy and compare the two. Scalars and strings compare by value, but the
 * shared option and color lists compare by pointer, so where a row's list comes from matters in
 * every test here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nucleo/ui/linha_modelo.h"

namespace {

using ui::LinhaAjuste;
using ui::linha_modelo::difere;

// Each call allocates a new option list, so rows from two calls differ even with equal contents.
// Copy a row to keep the same list.
LinhaAjuste linha_exemplo() {
  LinhaAjuste l;
  l.opcoes = std::make_shared<const std::vector<ui::OpcaoAjuste>>(
      std::vector<ui::OpcaoAjuste>{{"circulo", "Círculo"}, {"deslizante", "Deslizante"}});
  l.chave = "estilo_volume";
  l.rotulo = "Estilo do volume";
  l.valor = "circulo";
  l.largura_item = 96;
  l.largura_controle = 200;
  l.tipo = 1;
  return l;
}

TEST(LinhaModelo, CopiaEIgual) {
  const LinhaAjuste a = linha_exemplo();
  const LinhaAjuste b = a;
  EXPECT_FALSE(difere(a, b));
}

// Each entry changes one field to a value the sample does not have. A field added to LinhaAjuste
// needs an entry here, or nothing in this table notices that difere ignores it.
TEST(LinhaModelo, CadaCampoConta) {
  const LinhaAjuste base = linha_exemplo();
  struct {
    const char* campo;
    void (*mudar)(LinhaAjuste&);
  } casos[] = {
      {"destaque", [](LinhaAjuste& l) { l.destaque = true; }},
      {"ligado", [](LinhaAjuste& l) { l.ligado = true; }},
      {"alterado", [](LinhaAjuste& l) { l.alterado = true; }},
      {"maximo", [](LinhaAjuste& l) { l.maximo = 1; }},
      {"minimo", [](LinhaAjuste& l) { l.minimo = -1; }},
      {"tipo", [](LinhaAjuste& l) { l.tipo = 0; }},
      {"valor_num", [](LinhaAjuste& l) { l.valor_num = 3; }},
      {"valor", [](LinhaAjuste& l) { l.valor = "deslizante"; }},
      {"chave", [](LinhaAjuste& l) { l.chave = "w:estilo"; }},
      {"ajuda", [](LinhaAjuste& l) { l.ajuda = "?"; }},
      {"icone", [](LinhaAjuste& l) { l.icone = "\uE767"; }},
      {"texto_botao", [](LinhaAjuste& l) { l.texto_botao = "Abrir"; }},
      {"unidade", [](LinhaAjuste& l) { l.unidade = "%"; }},
      {"rotulo", [](LinhaAjuste& l) { l.rotulo = "Estilo"; }},
      {"largura_item", [](LinhaAjuste& l) { l.largura_item = 97; }},
      {"largura_controle", [](LinhaAjuste& l) { l.largura_controle = 0; }},
      {"cores", [](LinhaAjuste& l) { l.cores = std::make_shared<const std::vector<ui::CorAjuste>>(); }},
      {"opcoes", [](LinhaAjuste& l) { l.opcoes = nullptr; }},
  };
  for (const auto& c : casos) {
    LinhaAjuste outra = base;
    c.mudar(outra);
    // Both argument orders are tried because the answer must not depend on which row is the old
    // one.
    EXPECT_TRUE(difere(base, outra)) << c.campo;
    EXPECT_TRUE(difere(outra, base)) << c.campo;
  }
}

TEST(LinhaModelo, LarguraNaoNumeroNuncaIgual) {
  LinhaAjuste a = linha_exemplo();
  a.largura_item = std::numeric_limits<float>::quiet_NaN();
  const LinhaAjuste b = a;
  EXPECT_TRUE(difere(a, b));
  // NaN never equals itself, so even a row compared with itself reports a difference.
  EXPECT_TRUE(difere(a, a));
  LinhaAjuste c = linha_exemplo();
  c.largura_controle = std::nanf("");
  EXPECT_TRUE(difere(c, c));
  // -0 and +0 are the same number.
  LinhaAjuste z1 = linha_exemplo(), z2 = linha_exemplo();
  // The two rows come from separate calls; sharing the list leaves the sign of zero as the only
  // thing that could tell them apart.
  z2.opcoes = z1.opcoes;
  z1.largura_item = 0.0f;
  z2.largura_item = -0.0f;
  EXPECT_FALSE(difere(z1, z2));
}

TEST(LinhaModelo, ListasPorIdentidade) {
  const LinhaAjuste a = linha_exemplo();
  LinhaAjuste b = linha_exemplo();  // equal options in another list object
  // Proving the contents equal first means the difference found next can only come from the
  // pointers.
  ASSERT_EQ(*a.opcoes, *b.opcoes);
  EXPECT_TRUE(difere(a, b));
  b.opcoes = a.opcoes;
  EXPECT_FALSE(difere(a, b));
  // Absent from both is equal; absent from one is not.
  LinhaAjuste c = a, d = a;
  c.cores = d.cores = nullptr;
  EXPECT_FALSE(difere(c, d));
  d.cores = std::make_shared<const std::vector<ui::CorAjuste>>();
  EXPECT_TRUE(difere(c, d));
}

}  // namespace
