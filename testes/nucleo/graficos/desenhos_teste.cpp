// The procedural pictures, probed at pixels whose colour the geometry fixes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "desempenho/aneis_anterior.h"
#include "nucleo/graficos/desenhos.h"
#include "nucleo/graficos/formas.h"
#include "nucleo/graficos/tema.h"
#include "nucleo/graficos/volume.h"

namespace {

using Px = std::array<int, 4>;

Px px(const ImagemRgba& img, uint32_t x, uint32_t y) {
  const uint8_t* p = img.pixels.data() + (size_t{y} * img.largura + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Px opaco(graficos::Rgb8 c) { return {c[0], c[1], c[2], 255}; }

const graficos::PaletaGrafico escuro = graficos::paleta_grafico(graficos::tema_escuro);

TEST(Anel, PonteiroSoAcimaDeCem) {
  // Level 0: the pointer lies at 135 degrees, 0.8 of the knob's radius out.
  for (uint32_t s : {100u, 101u}) {
    const ImagemRgba img = graficos::desenhar_anel(graficos::tema_escuro, {s, 0, true, false, std::nullopt});
    ASSERT_EQ(img.largura, s);
    const double c = s / 2.0, r = 0.24 * s;
    const Px p = px(img, uint32_t(c - r * 0.7071), uint32_t(c + r * 0.7071));
    if (s > 100)
      EXPECT_GT(p[0], 200) << "pointer in palette 7";
    else
      EXPECT_LT(p[0], 100) << "knob face, no pointer";
  }
}

TEST(Anel, ArcoCorPorEstado) {
  // The top of the ring (half the sweep) by level and liveness.
  struct Caso {
    int32_t nivel;
    bool vivo;
    Px esperado;
    int tolerancia;
  };
  const graficos::Rgb8 a = escuro.cores[11], b = escuro.cores[12];
  const Px cinza{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2, 255};
  const Caso casos[] = {
      {0, true, opaco(escuro.cores[2]), 0},  // no arc: the track
      {127, true, {100, 102, 255, 255}, 2},  // live gradient at its middle
      {127, false, cinza, 2},                // muted or without value: the grey pair
  };
  for (const Caso& c : casos) {
    const ImagemRgba img = graficos::desenhar_anel(graficos::tema_escuro, {140, c.nivel, c.vivo, false, std::nullopt});
    const Px p = px(img, 69, uint32_t(70 - 0.405 * 140));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(p[k], c.esperado[k], c.tolerancia) << c.nivel << " " << c.vivo << " " << k;
  }
}

TEST(Anel, MesmosBytesQueOAnelDesenhadoInteiro) {
  // Each pass now walks only the pixels its shapes reach and the buffers are
  // kept between rings; the bytes must be those of the whole-square drawing.
  // The order mixes sizes so that kept buffers of another size are reused.
  struct Caso {
    uint32_t tamanho;
    uint8_t tema;
    int32_t nivel;
    bool vivo;
    std::optional<int32_t> pot;
  };
  using graficos::tema_claro, graficos::tema_escuro, graficos::tema_pravex;
  const Caso casos[] = {
      {140, tema_pravex, 0, false, std::nullopt},  // no arc, no mark: the knob alone
      {140, tema_pravex, 1, true, 0},              // the arc's two caps together, mark at the start
      {100, tema_escuro, 64, true, 127},           // no line below 101, mark at the end
      {101, tema_escuro, 64, false, 64},           // the line; mark over the knob's rows
      {240, tema_claro, 127, true, 3},             // a full arc, one glow pass; larger than the kept buffers
      {140, tema_claro, 96, false, 80},
      {24, tema_pravex, 127, true, 127},  // the caps' and mark's reach past the edges
      {7, tema_escuro, 50, true, 20},
      {1, tema_pravex, 127, true, 0},
      {140, 3, 200, true, -5},  // an unknown theme, level and pot out of range
      {100, tema_pravex, -3, true, std::nullopt},
  };
  for (const Caso& c : casos) {
    const graficos::PedidoVolume p{c.tamanho, c.nivel, c.vivo, false, c.pot};
    const ImagemRgba novo = graficos::desenhar_anel(c.tema, p);
    const ImagemRgba antes = graficos::anterior::desenhar_anel(c.tema, p);
    EXPECT_EQ(novo.largura, antes.largura);
    EXPECT_TRUE(novo.pixels == antes.pixels)
        << "tamanho " << c.tamanho << ", tema " << int(c.tema) << ", nível " << c.nivel << ", vivo " << c.vivo;
  }
}

TEST(Anel, MarcaDoPotMesmoSemNivel) {
  const ImagemRgba img = graficos::desenhar_anel(graficos::tema_escuro, {140, 0, false, false, 127});
  // Pot at 127: 45 degrees on the ring, palette 9 inside palette 10.
  const double m = 70 + 0.405 * 140 * std::sqrt(0.5);
  EXPECT_EQ(px(img, uint32_t(m), uint32_t(m)), opaco(escuro.cores[9]));
  EXPECT_EQ(px(img, uint32_t(m), uint32_t(m - 5.7)), opaco(escuro.cores[10]));
}

TEST(Anel, TemaPravexDeixaEscurosTranslucidos) {
  const ImagemRgba img = graficos::desenhar_anel(graficos::tema_pravex, {140, 0, false, false, std::nullopt});
  EXPECT_EQ(px(img, 70, 8)[3], 140) << "disc in palette 0, luminance below 80: alpha 255 x 0.55";
}

TEST(Deslizante, TamanhosEPreenchimentoMudo) {
  const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> tamanhos[] = {
      {140, {60, 138}}, {240, {84, 204}}, {100, {44, 88}}, {0, {44, 88}}};
  for (const auto& [s, wh] : tamanhos) {
    const ImagemRgba img = graficos::desenhar_deslizante(0, {s, 64, true, false, std::nullopt});
    EXPECT_EQ(img.largura, wh.first);
    EXPECT_EQ(img.altura, wh.second);
  }
  const ImagemRgba claro = graficos::desenhar_deslizante(graficos::tema_claro, {140, 64, false, true, std::nullopt});
  EXPECT_EQ(px(claro, 29, 120), (Px{240, 160, 175, 255}));
  const ImagemRgba escuro_mudo =
      graficos::desenhar_deslizante(graficos::tema_escuro, {140, 64, false, true, std::nullopt});
  EXPECT_EQ(px(escuro_mudo, 29, 120), (Px{110, 60, 78, 255}));
  const ImagemRgba vazio = graficos::desenhar_deslizante(graficos::tema_claro, {140, 0, false, true, std::nullopt});
  EXPECT_NE(px(vazio, 29, 120), (Px{240, 160, 175, 255})) << "level 0 has no fill";
}

TEST(BotaoMidia, HaloSoComDestaque) {
  using graficos::BotaoMidia;
  for (BotaoMidia tipo : {BotaoMidia::anterior, BotaoMidia::proxima}) {
    const ImagemRgba sem = graficos::desenhar_botao_midia(tipo, 34, {255, 255, 255}, std::nullopt);
    const ImagemRgba com =
        graficos::desenhar_botao_midia(tipo, 34, {255, 255, 255}, graficos::Destaque{{190, 180, 255}, 62.0f / 255});
    // Inside the disc of radius 13.6, outside the glyph.
    EXPECT_EQ(px(sem, 17, 6)[3], 0);
    EXPECT_EQ(px(com, 17, 6), (Px{190, 180, 255, 62}));
    // The glyph's triangle centre is the glyph colour.
    EXPECT_EQ(px(sem, 16, 16), (Px{255, 255, 255, 255}));
  }
  const ImagemRgba tocar = graficos::desenhar_botao_midia(BotaoMidia::tocar, 42, {255, 255, 255}, std::nullopt);
  EXPECT_EQ(px(tocar, 21, 21), (Px{255, 255, 255, 255}));
  EXPECT_GT(px(tocar, 21, 35)[3], 200) << "the violet disc";
}

TEST(Puxador, AcesoEApagado) {
  EXPECT_EQ(px(graficos::desenhar_puxador(26, true), 13, 13), (Px{245, 245, 252, 255}));
  EXPECT_EQ(px(graficos::desenhar_puxador(26, false), 13, 13), (Px{150, 152, 172, 255}));
  EXPECT_EQ(px(graficos::desenhar_puxador(26, true), 13, 4), (Px{140, 82, 255, 255}));
}

TEST(Cartoes, MascaradoSemNadaSobreOCartao) {
  const ImagemRgba img = graficos::desenhar_cartao_mascarado(100, 60, 14, 18, 0);
  ASSERT_EQ(img.largura, 136u);
  ASSERT_EQ(img.altura, 96u);
  EXPECT_EQ(px(img, 68, 48)[3], 0);
  EXPECT_GT(px(img, 68, 15)[3], 60) << "glow just above the card";
  EXPECT_EQ(px(img, 0, 0)[3], 0);
  const ImagemRgba lateral = graficos::desenhar_cartao_lateral(188, 0);
  EXPECT_EQ(lateral.largura, 220u);
  EXPECT_EQ(lateral.altura, 78u);
  EXPECT_EQ(graficos::desenhar_cartao_lateral(48, 2).largura, 80u);
}

TEST(BotaoRedondo, PreenchimentoSubstituiABorda) {
  // The fill replaces a fraction of the border instead of compositing over it.
  EXPECT_EQ(px(graficos::desenhar_botao_redondo(0, false), 28, 28), (Px{190, 180, 255, 24}));
  EXPECT_EQ(px(graficos::desenhar_botao_redondo(0, false), 10, 28), (Px{190, 180, 255, 62}));
  EXPECT_EQ(px(graficos::desenhar_botao_redondo(0, true), 28, 28), (Px{124, 92, 255, 80}));
  EXPECT_EQ(px(graficos::desenhar_botao_redondo(2, false), 28, 28), (Px{0xf4, 0xf5, 0xff, 255}));
}

TEST(MolduraTracejada, TracosECantos) {
  struct Caso {
    uint32_t w, h, x, y;
    bool traco;
  };
  const Caso casos[] = {
      {60, 60, 15, 1, true},  {60, 60, 23, 1, true},  {60, 60, 24, 1, false},
      {60, 60, 29, 1, true},  {60, 60, 1, 15, true},  {60, 60, 58, 15, true},
      {60, 60, 15, 58, true}, {60, 60, 14, 1, false}, {30, 30, 15, 1, false},  // 30 x 30 or smaller: only the tint
  };
  for (const Caso& c : casos) {
    const ImagemRgba img = graficos::desenhar_moldura_tracejada(c.w, c.h, true);
    EXPECT_EQ(px(img, c.x, c.y)[3] > 200, c.traco) << c.w << " " << c.x << "," << c.y;
  }
  EXPECT_EQ(px(graficos::desenhar_moldura_tracejada(60, 60, false), 30, 30), (Px{140, 107, 255, 14}));
}

TEST(ContornoPilula, BordaBrancaMiolovazio) {
  const ImagemRgba img = graficos::desenhar_contorno_pilula(100, 30);
  EXPECT_EQ(px(img, 50, 0), (Px{255, 255, 255, 255}));
  EXPECT_EQ(px(img, 50, 15)[3], 0);
  EXPECT_EQ(graficos::desenhar_contorno_pilula(0, 5000).largura, 1u);
  EXPECT_EQ(graficos::desenhar_contorno_pilula(0, 5000).altura, 200u);
}

TEST(ContornoPilula, RaioMenorETinta) {
  // The pill is the largest radius: asking for more gives the same ring.
  EXPECT_EQ(graficos::desenhar_contorno_arredondado(100, 30, 99).pixels,
            graficos::desenhar_contorno_pilula(100, 30).pixels);
  // A small radius reaches into the corner the pill leaves empty.
  EXPECT_EQ(px(graficos::desenhar_contorno_pilula(100, 30), 1, 0)[3], 0);
  EXPECT_GT(px(graficos::desenhar_contorno_arredondado(100, 30, 2), 1, 0)[3], 200);
  // Colour replaced, alpha scaled by the tint's alpha; transparent stays so.
  const ImagemRgba branca = graficos::desenhar_contorno_pilula(100, 30);
  const ImagemRgba t = graficos::tingir(branca, {0x9e, 0x7a, 0xff}, 0x80);
  EXPECT_EQ(px(t, 50, 0), (Px{0x9e, 0x7a, 0xff, 0x80}));
  EXPECT_EQ(px(t, 50, 15)[3], 0);
}

TEST(CoberturaTriangulo, DentroForaEBorda) {
  const graficos::Ponto2 a{0, 0}, b{10, 0}, c{0, 10};
  EXPECT_EQ(graficos::cobertura_triangulo(2, 2, a, b, c), 1);
  EXPECT_EQ(graficos::cobertura_triangulo(20, 20, a, b, c), 0);
  EXPECT_DOUBLE_EQ(graficos::cobertura_triangulo(5, 0, a, b, c), 0.5);
}

}  // namespace
