#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nucleo/vu/medidor.h"
#include "plataforma/simulada/relogio_virtual.h"

namespace {

using namespace std::chrono_literals;

struct Relogio {
  plataforma::simulada::RelogioVirtual r;
  void avancar(double s) { r.avancar(std::chrono::nanoseconds(static_cast<int64_t>(std::llround(s * 1e9)))); }
};

uint8_t alfa(const vu::MedidorVu& m, uint32_t x, uint32_t y) { return m.imagem.pixels[(y * m.largura + x) * 4 + 3]; }

TEST(MedidorVu, Geometria) {
  struct Caso {
    double w, h;
    bool compacto;
    uint32_t barras, largura, altura, base, deslocamento, reflexo, raio;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Caso casos[] = {
      {500, 100, false, 36, 500, 100, 76, 0, 22, 4}, {146, 46, true, 14, 137, 46, 35, 4, 9, 3},
      {220, 50, true, 22, 217, 50, 38, 1, 10, 3},    {0, 0, false, 8, 108, 16, 12, 0, 2, 4},
      {0, 10, true, 8, 77, 16, 12, 0, 2, 3},         {nan, -5, false, 8, 108, 16, 12, 0, 2, 4},
      {129.6, 40.4, false, 9, 122, 40, 30, 4, 8, 4},
  };
  Relogio r;
  for (const auto& c : casos) {
    const auto m = vu::novo_medidor(r.r, c.w, c.h, c.compacto);
    EXPECT_EQ(m.barras, c.barras) << c.w;
    EXPECT_EQ(m.largura, c.largura) << c.w;
    EXPECT_EQ(m.altura, c.altura) << c.w;
    EXPECT_EQ(m.base, c.base) << c.w;
    EXPECT_EQ(m.deslocamento, c.deslocamento) << c.w;
    EXPECT_EQ(m.espaco_reflexo, c.reflexo) << c.w;
    EXPECT_EQ(m.raio, c.raio) << c.w;
    EXPECT_EQ(m.nivel.size(), c.barras);
    EXPECT_EQ(m.imagem.largura, c.largura);
    EXPECT_EQ(m.imagem.altura, c.altura);
    EXPECT_EQ(m.imagem.pixels.size(), std::size_t{c.largura} * c.altura * 4);
    // Drawn once: every bar a dim stub of 3 rows over the baseline.
    EXPECT_EQ(alfa(m, 0, m.base - 3), 70);
    EXPECT_EQ(alfa(m, 0, m.base - 1), 70);
    EXPECT_EQ(alfa(m, 0, m.base - 4), 0);
    EXPECT_EQ(alfa(m, 0, m.base), 0);
    EXPECT_EQ(alfa(m, m.largura_barra, m.base - 1), 0);  // the gap
  }
}

TEST(MedidorVu, SobeRapidoCaiDevagarEEsperaMaxima) {
  struct Caso {
    bool compacto;
    double de, para, dt;
    int passos;
    double esperado;
  };
  const Caso casos[] = {
      {false, 0, 1, 0.033, 1, 0.99},                               // k = 30 dt
      {false, 0, 1, 0.034, 1, 1.0},                                // k reaches 1 from 1/30 s
      {true, 0, 1, 0.5, 1, 1.0},                                   // a long gap counts as 0.1 s
      {false, 1, 0, 0.05, 9, 0.1},                                 // 2.0 per second: 0.5 s to the bottom
      {false, 1, 0, 0.05, 10, 0.0},  {true, 1, 0, 0.05, 8, 0.04},  // 2.4 per second: about 0.42 s
      {true, 1, 0, 0.05, 9, 0.0},    {false, 1, 0, 1.0, 1, 0.8},   // 1 s gap falls as 0.1 s
      {false, 1, 0.5, 0.1, 1, 0.8},
  };
  for (const auto& c : casos) {
    Relogio r;
    auto m = vu::novo_medidor(r.r, 200, 60, c.compacto);
    m.nivel.assign(m.barras, c.de);
    m.pico.assign(m.barras, c.de);
    const std::vector<float> barras(m.barras, static_cast<float>(c.para));
    for (int i = 0; i < c.passos; ++i) {
      r.avancar(c.dt);
      vu::atualizar_medidor(m, r.r, std::span<const float>(barras), 0);
    }
    for (double v : m.nivel) EXPECT_NEAR(v, c.esperado, 1e-9) << c.compacto << " " << c.de << "->" << c.para;
  }
}

TEST(MedidorVu, PicoEsperaDepoisCaiAteABarra) {
  for (bool compacto : {false, true}) {
    Relogio r;
    auto m = vu::novo_medidor(r.r, 100, 40, compacto);
    const std::vector<float> alto(m.barras, 1.0f), medio(m.barras, 0.6f);
    r.avancar(0.1);
    vu::atualizar_medidor(m, r.r, std::span<const float>(alto), 0);
    ASSERT_DOUBLE_EQ(m.pico[0], 1.0);
    // Hangs for 0.18 s: six updates of 30 ms leave it at 1.
    for (int i = 0; i < 6; ++i) {
      r.avancar(0.03);
      vu::atualizar_medidor(m, r.r, std::span<const float>(medio), 0);
      EXPECT_DOUBLE_EQ(m.pico[0], 1.0) << i;
    }
    const double queda = compacto ? 2.2 : 2.6;
    r.avancar(0.03);
    vu::atualizar_medidor(m, r.r, std::span<const float>(medio), 0);
    EXPECT_NEAR(m.pico[0], 1.0 - queda * 0.03, 1e-9);
    // Falls on, never below the bar, which then carries it again.
    for (int i = 0; i < 20; ++i) {
      r.avancar(0.03);
      vu::atualizar_medidor(m, r.r, std::span<const float>(medio), 0);
      EXPECT_GE(m.pico[0], m.nivel[0]);
    }
    EXPECT_FLOAT_EQ(m.nivel[0], 0.6f);
    EXPECT_DOUBLE_EQ(m.pico[0], m.nivel[0]);
  }
}

TEST(MedidorVu, CadaBarraTomaOMaiorDaSuaParte) {
  struct Caso {
    std::vector<float> espectro;
    std::vector<double> esperado;  // of the 8 meter bars
  };
  std::vector<float> dezesseis;
  std::vector<double> pares;
  for (int k = 0; k < 16; ++k) dezesseis.push_back(static_cast<float>(k) / 16);
  for (int i = 0; i < 8; ++i) pares.push_back((2.0 * i + 1) / 16);
  const Caso casos[] = {
      {{0.1f, 0.9f, 0.3f}, {0.1, 0.1, 0.1, 0.9, 0.9, 0.9, 0.3, 0.3}},
      {dezesseis, pares},
      {{}, std::vector<double>(8, 0.0)},
      {{std::numeric_limits<float>::quiet_NaN(), 2.0f}, {0, 0, 0, 0, 1, 1, 1, 1}},
  };
  for (const auto& c : casos) {
    Relogio r;
    auto m = vu::novo_medidor(r.r, 0, 40, false);  // 8 bars
    r.avancar(0.1);                                // k = 1: the level takes the target at once
    vu::atualizar_medidor(m, r.r, std::span<const float>(c.espectro), 1.0);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(m.nivel[i], c.esperado[i], 1e-6) << i;
  }
}

TEST(MedidorVu, AnimacaoSemEspectro) {
  Relogio r;
  // Not compact: a still ramp from the amplitude to 0.55 of it.
  auto m = vu::novo_medidor(r.r, 500, 100, false);
  for (int i = 0; i < 3; ++i) {
    r.avancar(0.1);
    vu::atualizar_medidor(m, r.r, std::nullopt, 0.8);
  }
  EXPECT_NEAR(m.nivel.front(), 0.8, 1e-9);
  EXPECT_NEAR(m.nivel.back(), 0.8 * 0.55, 1e-9);
  EXPECT_NEAR(m.nivel[7], (1 - 0.45 * 7 / 35) * 0.8, 1e-9);

  // Compact: a hump that moves with the time since the meter was made.
  auto c = vu::novo_medidor(r.r, 146, 46, true);
  const double t = 0.1;
  r.avancar(t);
  vu::atualizar_medidor(c, r.r, std::nullopt, 1.0);
  for (int i : {0, 6, 13}) {
    const double x = (i - 6.5) / 6.5;
    const double v =
        std::min((1.15 - 0.55 * x * x) * (0.68 + 0.32 * std::sin(1.9 * i + 9 * t) * std::sin(0.7 * i - 5.3 * t)), 1.0);
    EXPECT_NEAR(c.nivel[i], v, 1e-9) << i;
  }
  const auto antes = c.nivel;
  r.avancar(0.1);
  vu::atualizar_medidor(c, r.r, std::nullopt, 1.0);
  EXPECT_NE(c.nivel, antes);
}

TEST(MedidorVu, QuietoNaoRedesenha) {
  Relogio r;
  auto m = vu::novo_medidor(r.r, 146, 46, true);
  r.avancar(0.03);
  EXPECT_TRUE(vu::atualizar_medidor(m, r.r, std::nullopt, 0));  // not yet known quiet
  for (int i = 0; i < 3; ++i) {
    r.avancar(0.03);
    EXPECT_FALSE(vu::atualizar_medidor(m, r.r, std::nullopt, 0));
  }
  // Sound, then silence: drawn until the bars and the peaks have settled.
  r.avancar(0.03);
  EXPECT_TRUE(vu::atualizar_medidor(m, r.r, std::nullopt, 1.0));
  int redesenhos = 0, atualizacoes = 0;
  while (atualizacoes < 100 && (redesenhos == atualizacoes)) {
    r.avancar(0.03);
    redesenhos += vu::atualizar_medidor(m, r.r, std::nullopt, 0);
    ++atualizacoes;
  }
  EXPECT_GT(redesenhos, 5);
  EXPECT_LT(atualizacoes, 100);
  const auto imagem = m.imagem;
  r.avancar(0.03);
  EXPECT_FALSE(vu::atualizar_medidor(m, r.r, std::nullopt, 0));
  EXPECT_EQ(m.imagem, imagem);
}

TEST(MedidorVu, Desenho) {
  Relogio r;
  auto m = vu::novo_medidor(r.r, 500, 100, false);  // base 76, usable height 71
  m.nivel.assign(m.barras, 0.0);
  m.pico.assign(m.barras, 0.0);
  m.nivel[0] = 1.0;
  m.pico[0] = 1.0;
  m.nivel[1] = 0.3;
  m.nivel[2] = 0.019;
  vu::desenhar_medidor(m);
  // Bar 0: 71 rows (5..75) at 255, rounded top corners, peak marker on rows 1-2.
  EXPECT_EQ(alfa(m, 5, 75), 255);
  EXPECT_EQ(alfa(m, 5, 5), 255);
  EXPECT_EQ(alfa(m, 4, 5), 255);
  EXPECT_EQ(alfa(m, 0, 5), 0);    // outside the corner's circle
  EXPECT_EQ(alfa(m, 0, 9), 255);  // below the rounded rows
  EXPECT_GT(alfa(m, 1, 6), 0);
  EXPECT_LT(alfa(m, 1, 6), 255);
  EXPECT_EQ(alfa(m, 5, 4), 0);
  EXPECT_EQ(alfa(m, 5, 1), 235);
  EXPECT_EQ(alfa(m, 5, 2), 235);
  EXPECT_EQ(alfa(m, 5, 0), 0);
  EXPECT_EQ(alfa(m, 10, 40), 0);  // past the bar's width
  // Reflection: nothing on the baseline and the row below, then 22 rows
  // fading from 80.
  EXPECT_EQ(alfa(m, 5, 76), 0);
  EXPECT_EQ(alfa(m, 5, 77), 0);
  EXPECT_EQ(alfa(m, 5, 78), 80);
  EXPECT_EQ(alfa(m, 5, 79), 76);
  EXPECT_EQ(alfa(m, 5, 99), 4);
  // Bar 1 at 0.3: rint(21.3) = 21 rows at round((0.55 + 0.45 * 0.6) * 255).
  EXPECT_EQ(alfa(m, 14 + 5, 76 - 21), 209);
  EXPECT_EQ(alfa(m, 14 + 5, 76 - 22), 0);
  // Bar 2 below 0.02: the stub.
  EXPECT_EQ(alfa(m, 28 + 5, 73), 70);
  EXPECT_EQ(alfa(m, 28 + 5, 72), 0);
  // The gradient: violet-blue from left to right.
  const auto& p = m.imagem.pixels;
  EXPECT_EQ((std::vector<uint8_t>{p[0], p[1], p[2]}), (std::vector<uint8_t>{61, 123, 255}));
  const std::size_t ult = (m.largura - 1) * 4;
  EXPECT_EQ((std::vector<uint8_t>{p[ult], p[ult + 1], p[ult + 2]}), (std::vector<uint8_t>{140, 82, 255}));
}

// A drawing redraws only the bars whose shape changed: along a run of levels
// rising, falling, hanging peaks and silence, the picture equals a fresh
// drawing of the same levels, and its count moves exactly when a pixel did.
TEST(MedidorVu, RedesenhoParcialIgualAoDesenhoNovo) {
  struct Caso {
    double w, h;
    bool compacto;
  };
  const Caso casos[] = {{146, 46, true}, {500, 100, false}, {0, 0, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Relogio r;
    auto m = vu::novo_medidor(r.r, c.w, c.h, c.compacto);
    uint32_t semente = 12345;
    auto aleatorio = [&] {
      semente = semente * 1103515245u + 12345u;
      return static_cast<double>((semente >> 8) % 1000) / 999.0;
    };
    int mudancas = 0, paradas = 0;
    for (int quadro = 0; quadro < 240; ++quadro) {
      r.avancar(0.033);
      // Loud, then steady, then silent stretches, each 60 frames.
      const int trecho = quadro / 60;
      std::vector<float> barras(m.barras);
      for (auto& b : barras)
        b = static_cast<float>(trecho == 0 ? aleatorio() : trecho == 1 ? 0.5 : trecho == 2 ? 0.5 * aleatorio() : 0);
      const auto antes = m.imagem;
      const uint64_t versao = m.versao;
      const auto espectro = trecho == 1 ? std::nullopt : std::optional<std::span<const float>>(barras);
      vu::atualizar_medidor(m, r.r, espectro, trecho == 1 ? 0.6 : 0);
      auto novo = m;
      novo.desenho.clear();  // a picture drawn from nothing
      novo.imagem = {};
      vu::desenhar_medidor(novo);
      ASSERT_EQ(m.imagem, novo.imagem) << quadro;
      EXPECT_EQ(m.versao != versao, m.imagem != antes) << quadro;
      mudancas += m.versao != versao;
      paradas += m.versao == versao;
    }
    EXPECT_GT(mudancas, 60);
    EXPECT_GT(paradas, 30);  // the steady and the silent stretches
  }
}

TEST(MedidorVu, EntradasDoMicrofoneEDoCartaoDeMidia) {
  struct Caso {
    double nivel;
    bool mudo;
    double esperado;
  };
  const Caso casos[] = {{0.5, true, 0},
                        {0.016, false, 0},
                        {0.0161, false, std::log10(0.0161) * 20 / 36 + 1},
                        {1.0, false, 1},
                        {2.0, false, 1},
                        {std::pow(10.0, -18.0 / 20), false, 0.5},
                        {std::numeric_limits<double>::quiet_NaN(), false, 0}};
  for (const auto& c : casos) EXPECT_NEAR(vu::nivel_medidor_microfone(c.nivel, c.mudo), c.esperado, 1e-12) << c.nivel;
  EXPECT_EQ(vu::tamanho_medidor_midia(400, 300), (std::pair<double, double>{352, 125}));
  EXPECT_EQ(vu::tamanho_medidor_midia(400, 100), (std::pair<double, double>{352, 24}));
  EXPECT_EQ(vu::tamanho_medidor_midia(400, 900), (std::pair<double, double>{352, 150}));
}

}  // namespace
