/*
 * Checks that imagem_vu_canal fills the list up to the asked index and then returns the existing
 * meter, so a level written through the reference is found again by a later call.
 */
#include <gtest/gtest.h>

#include "nucleo/capa/vu.h"
#include "plataforma/simulada/relogio_virtual.h"

namespace {

TEST(ImagemVuCanal, CresceSobDemandaEGuardaCadaMedidor) {
  plataforma::simulada::RelogioVirtual r;
  capa::MedidoresCanais lista;
  // Index 2 in an empty list creates three meters.
  auto& m2 = capa::imagem_vu_canal(lista, r, 2);
  ASSERT_EQ(lista.medidores.size(), 3u);
  for (const auto& m : lista.medidores) {
    EXPECT_TRUE(m.compacto);
    EXPECT_EQ(m.barras, 14u);
    EXPECT_EQ(m.largura, 137u);
    EXPECT_EQ(m.altura, 46u);
    EXPECT_EQ(m.base, 35u);
    EXPECT_EQ(m.deslocamento, 4u);
  }
  m2.nivel[0] = 0.5;
  auto& m1 = capa::imagem_vu_canal(lista, r, 1);
  EXPECT_EQ(lista.medidores.size(), 3u);
  EXPECT_EQ(&m1, &lista.medidores[1]);
  EXPECT_EQ(capa::imagem_vu_canal(lista, r, 2).nivel[0], 0.5);  // the same meter, its levels kept
}

}  // namespace
