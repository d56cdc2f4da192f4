/*
 * Tests the conversion of colours to and from hexadecimal text with alpha as the last byte, and
 * the replacement of icon codes by those of another font.
 */
#include <gtest/gtest.h>

#include "nucleo/ui/cor.h"
#include "nucleo/ui/glifos.h"

namespace {

TEST(Cor, LeAlfaNoFim) {
  EXPECT_EQ(ui::cor_de_texto("#beb4ff13"), (ui::Cor{0xbe, 0xb4, 0xff, 0x13}));
  // Six digits carry no alpha, so the colour is opaque.
  EXPECT_EQ(ui::cor_de_texto("#111032"), (ui::Cor{0x11, 0x10, 0x32, 0xff}));
  EXPECT_EQ(ui::cor_de_texto("#FF6B81AF"), (ui::Cor{0xff, 0x6b, 0x81, 0xaf}));
  for (const char* ruim : {"", "#", "111032", "#11103", "#1110322", "#11103g", "#1110320000", " #111032"})
    EXPECT_FALSE(ui::cor_de_texto(ruim)) << ruim;
  EXPECT_EQ(ui::texto_de_cor({0xbe, 0xb4, 0xff, 0x13}), "#beb4ff13");
}

TEST(Glifos, CodigosConhecidosTrocadosOutrosIntactos) {
  EXPECT_EQ(ui::glifos::substituto(0xE80F), 0xE88Au);  // home
  EXPECT_EQ(ui::glifos::substituto(0xE8BB), 0xE5CDu);  // close
  EXPECT_EQ(ui::glifos::substituto(0xEB9F), 0xE3B6u);  // last entry
  EXPECT_EQ(ui::glifos::substituto(0xE706), 0xE3ABu);  // first entry
  // Zero means no replacement exists; the string conversion keeps such characters, like the x
  // below.
  EXPECT_EQ(ui::glifos::substituto(U'A'), 0u);
  EXPECT_EQ(ui::glifos::para_fonte_aberta(u"\uE922\uE923x"), u"\uE3C6\uE3E0x");
  EXPECT_EQ(ui::glifos::para_fonte_aberta(u""), u"");
}

}  // namespace
