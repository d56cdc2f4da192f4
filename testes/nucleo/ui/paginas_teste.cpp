/*
 * Checks the mapping from page keys to Pagina values and on to page numbers, then that other text
 * maps to no page.
 */
#include <gtest/gtest.h>

#include "nucleo/ui/paginas.h"

namespace {

using ui::Pagina;

TEST(Paginas, ChaveENumero) {
  struct Caso {
    const char* chave;
    Pagina pagina;
    int numero;
  };
  // The sidebar's order: the markup's page numbers must not move.
  const Caso casos[] = {{"inicio", Pagina::inicio, 0},
                        {"apps", Pagina::apps, 1},
                        {"mic", Pagina::mic, 2},
                        {"eq", Pagina::eq, 3},
                        {"ajustes", Pagina::ajustes, 4}};
  for (const auto& c : casos) {
    EXPECT_EQ(ui::pagina_da_chave(c.chave), c.pagina) << c.chave;
    EXPECT_EQ(ui::numero(c.pagina), c.numero) << c.chave;
  }
}

// Matching is exact: a capital letter, a trailing space or an empty key gives nullopt, not a
// default page.
TEST(Paginas, OutroTextoNaoEPagina) {
  for (const char* chave : {"", "Apps", "MIC", "inicio ", "atualizar", "configuracoes"})
    EXPECT_EQ(ui::pagina_da_chave(chave), std::nullopt) << chave;
}

}  // namespace
