#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "nucleo/letra/glifos.h"
#include "testes/apoio/fontes_windows.h"

namespace {

struct Glifos : ::testing::Test {
  apoio::PastaFontes pasta;
  letra::CacheFontes cache = pasta.cache();
  letra::Fonte inter = letra::carregar_fonte(cache, "", 700);
  letra::Fonte dejavu = letra::carregar_fonte(cache, "segoeuib.ttf", 0);
  void SetUp() override { ASSERT_TRUE(inter && dejavu); }
};

TEST_F(Glifos, AvancosInteirosSemEixosEFracionariosNoInter) {
  EXPECT_FALSE(dejavu->variavel());
  bool fracao_inter = false;
  for (const float tam : {11.0f, 17.3f, 23.7f, 40.0f}) {
    for (const char* t : {"AVATAR", "Wa To", "Olá mundo", "fi"}) {
      const float w = letra::medir_texto(*dejavu, tam, t);
      EXPECT_EQ(w, std::round(w)) << t << " at " << tam;
      if (letra::medir_texto(*inter, tam, t) != std::round(letra::medir_texto(*inter, tam, t))) fracao_inter = true;
    }
  }
  EXPECT_TRUE(fracao_inter);
  EXPECT_EQ(letra::medir_texto(*inter, 20, ""), 0.0f);
  EXPECT_FLOAT_EQ(letra::arredondar_avanco(*dejavu, 2.5f), 3.0f);
  EXPECT_FLOAT_EQ(letra::arredondar_avanco(*dejavu, -2.5f), -3.0f);
  EXPECT_FLOAT_EQ(letra::arredondar_avanco(*inter, 2.5f), 2.5f);
}

TEST_F(Glifos, KerningEntraNaLargura) {
  // The face has a kern table: "AV" is narrower than its letters apart.
  const float av = letra::medir_texto(*dejavu, 40, "AV");
  EXPECT_LT(av, letra::medir_texto(*dejavu, 40, "A") + letra::medir_texto(*dejavu, 40, "V"));
  // Runs measure each in its own face and add up.
  const auto trechos = letra::fontes_por_caractere(cache, "Olá 世界", inter);
  float soma = 0;
  for (const auto& t : trechos) soma += letra::medir_texto(*t.fonte, 30, t.texto);
  EXPECT_FLOAT_EQ(letra::medir_trechos(trechos, 30), soma);
}

TEST_F(Glifos, AlturaArredondadaParaCima) {
  const auto [sobe, desce] = letra::medir_altura(*dejavu, 20);
  EXPECT_EQ(sobe, static_cast<int>(std::ceil(dejavu->ascendente() * 20.0f / dejavu->unidades_em())));
  EXPECT_EQ(desce, static_cast<int>(std::ceil(-dejavu->descendente() * 20.0f / dejavu->unidades_em())));
  EXPECT_GT(sobe, 0);
  EXPECT_GT(desce, 0);
}

TEST_F(Glifos, PosicaoSubpixel) {
  letra::Mascara a(60, 40), b(60, 40);
  letra::rasterizar_glifos(a, *inter, 24, "Hil", 10, 28);
  letra::rasterizar_glifos(b, *inter, 24, "Hil", 10.5f, 28);
  EXPECT_NE(a, b);
  // Not a whole-pixel shift of the other drawing either.
  for (std::size_t desvio : {0u, 1u}) {
    bool igual = true;
    for (std::size_t i = 0; i < 40 && igual; ++i)
      for (std::size_t j = 0; j + desvio < 60; ++j)
        if (a.bytes[i * 60 + j] != b.bytes[i * 60 + j + desvio]) igual = false;
    EXPECT_FALSE(igual) << desvio;
  }
  // The drawing sits where the pen and baseline put it: "H" starts near x 10
  // and its top is about 0.73 em above the baseline.
  std::size_t col = 60, lin = 40;
  for (std::size_t i = 0; i < 40; ++i)
    for (std::size_t j = 0; j < 60; ++j)
      if (a.bytes[i * 60 + j]) col = std::min(col, j), lin = std::min(lin, i);
  EXPECT_GE(col, 10u);
  EXPECT_LE(col, 13u);
  EXPECT_NEAR(static_cast<double>(lin), 28 - 0.73 * 24, 1.5);
}

TEST_F(Glifos, MesclaNuncaPassaDe255) {
  letra::Mascara m(80, 50);
  letra::rasterizar_glifos(m, *inter, 30, "Ola@", 3.3f, 35);
  const auto uma = m;
  letra::rasterizar_glifos(m, *inter, 30, "Ola@", 3.3f, 35);
  bool mais_denso = false;
  for (std::size_t i = 0; i < m.bytes.size(); ++i) {
    if (uma.bytes[i] == 255) {
      EXPECT_EQ(m.bytes[i], 255);
    }
    if (uma.bytes[i] > 0 && uma.bytes[i] < 255) {
      EXPECT_GT(m.bytes[i], uma.bytes[i]);
      mais_denso = true;
    }
  }
  EXPECT_TRUE(mais_denso);

  // A full block whose left edge falls on x 10.5 covers column 10 by half:
  // 128 becomes round(128 + 127 x 128/255) = 192, a full pixel 255.
  letra::Mascara bloco(40, 40);
  std::fill(bloco.bytes.begin(), bloco.bytes.end(), 128);
  const auto caixa = dejavu->caixa(dejavu->glifo(U'\u2588'));
  ASSERT_TRUE(caixa);
  const float s = 20.0f / static_cast<float>(dejavu->unidades_em());
  letra::rasterizar_glifos(bloco, *dejavu, 20, "\u2588", 10.5f - static_cast<float>(caixa->x_min) * s, 30);
  EXPECT_EQ(bloco.bytes[20 * 40 + 10], 192);
  EXPECT_EQ(bloco.bytes[20 * 40 + 12], 255);
  EXPECT_EQ(bloco.bytes[20 * 40 + 9], 128);
}

TEST_F(Glifos, RecortadoNaMascara) {
  // Drawn partly and wholly outside: clipped, the mask never grows.
  letra::Mascara m(10, 10);
  letra::rasterizar_glifos(m, *inter, 40, "W", -15, 20);
  EXPECT_EQ(m.bytes.size(), 100u);
  letra::Mascara fora(10, 10);
  letra::rasterizar_glifos(fora, *inter, 40, "W", 500, -300);
  EXPECT_TRUE(std::all_of(fora.bytes.begin(), fora.bytes.end(), [](uint8_t b) { return b == 0; }));
  letra::Mascara vazia;
  letra::rasterizar_glifos(vazia, *inter, 40, "W", 0, 0);
  EXPECT_TRUE(vazia.bytes.empty());
  // Absurd sizes and positions draw nothing and never fault.
  for (const float tam : {1e12f, -40.0f, NAN, INFINITY}) letra::rasterizar_glifos(fora, *inter, tam, "W", 2, 8);
  letra::rasterizar_glifos(fora, *inter, 40, "W", NAN, 8);
  letra::rasterizar_glifos(fora, *inter, 40, "W", 2, -INFINITY);
  EXPECT_TRUE(std::all_of(fora.bytes.begin(), fora.bytes.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
