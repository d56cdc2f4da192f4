/*
 * Prepares the screen state on a temporary machine with two null arguments and checks what is set
 * before a theme has been applied.
 */
#include <gtest/gtest.h>

#include "app/main/montagem.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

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
