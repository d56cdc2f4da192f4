/*
 * Checks the widget's window geometry and its opacity byte against numbers worked out by hand.
 * Each layout test starts from the default configuration, changes a field or two and passes a
 * scale, with or without screen limits, to calcular_layout. The result holds the window size, the
 * anchor, the extents of the content measured from that anchor, and the lyric and title blocks.
 * Limits may lower the scale, but just when the content, not the window, is too large for them.
 */
#include <gtest/gtest.h>

#include "nucleo/widget/janela_layout.h"
#include "nucleo/widget/perf.h"

namespace {

using widget::janela::calcular_layout;
using widget::janela::Limites;

TEST(LayoutWidget, PadraoSemLimitesEComLimitesBaixos) {
  const auto c = widget::modelo::padrao_config_widget();
  const auto l = calcular_layout(c, 1.0);
  EXPECT_EQ(l.metade, 199);
  EXPECT_DOUBLE_EQ(l.raio, 85);
  // Twice metade: 2 x 199.
  EXPECT_EQ(l.largura, 398);
  EXPECT_EQ(l.altura, 398);
  EXPECT_EQ(l.ancora_x, 199);
  EXPECT_EQ(l.ancora_y, 199);
  EXPECT_EQ((std::array{l.ext_esquerda, l.ext_topo, l.ext_direita, l.ext_base}),
            (std::array<int64_t, 4>{-153, -153, 153, 153}));
  // cut(min(153.6875 + 34, 199))
  EXPECT_EQ(l.metade_sem_ondas, 187);
  EXPECT_FALSE(l.tem_letra);
  EXPECT_FALSE(l.tem_titulo);

  EXPECT_EQ(calcular_layout(c, 1.0, Limites{1920, 1040}).metade, 199);
  // Half the height below F: F = cut(max(30 + 165.6875, 180)) = 195; the content still fits.
  const auto baixo = calcular_layout(c, 1.0, Limites{1920, 360});
  EXPECT_EQ(baixo.metade, 195);
  // The window is 2 x 195 = 390 high and exceeds the 360 allowed, but the content spans 153 + 153
  // = 306, so the scale is kept.
  EXPECT_DOUBLE_EQ(baixo.escala, 1.0);
}

TEST(LayoutWidget, EstiloOffMedeComoBarrasAoCaber) {
  auto c = widget::modelo::padrao_config_widget();
  c.estilo = "off";
  const auto l = calcular_layout(c, 1.0);
  // Extents are cut, not rounded: 91.8 gives 91.
  EXPECT_EQ(l.ext_direita, 91);  // O = 91.8
  // In fit mode the scale is that of "barras" in the same bounds.
  const Limites pequeno{200, 200};
  auto barras = c;
  barras.estilo = "barras";
  EXPECT_DOUBLE_EQ(calcular_layout(c, 1.0, pequeno).escala, calcular_layout(barras, 1.0, pequeno).escala);
  EXPECT_LT(calcular_layout(barras, 1.0, pequeno).escala, 1.0);
}

TEST(LayoutWidget, LimitesEstreitosReduzemAEscalaAteCaber) {
  const auto c = widget::modelo::padrao_config_widget();
  const auto l = calcular_layout(c, 2.0, Limites{300, 2000});
  EXPECT_LT(l.escala, 2.0);
  // Both extents are cut to whole pixels, hence the tolerance of one.
  EXPECT_LE(l.ext_direita - l.ext_esquerda, 300 + 1);
}

// At the sides the window is F + P + V = 199 + 153 + 430 = 782 wide. With "esq" the lyric takes 0
// to 430 and the anchor sits F from the right edge, 782 - 199 = 583. With "dir" the anchor is at
// 199 and the lyric starts at 199 + 153 = 352. With "centro" the lyric's 520 sets the width and
// the anchor is its middle.
TEST(LayoutWidget, BlocosDeLetraETitulo) {
  struct Caso {
    const char* pos;
    int64_t letra_x, letra_largura, ancora_x, largura;
  };
  // F = 199, P = 153, V = 430.
  for (const auto& caso :
       {Caso{"esq", 0, 430, 583, 782}, Caso{"dir", 352, 430, 199, 782}, Caso{"centro", 0, 520, 260, 520}}) {
    SCOPED_TRACE(caso.pos);
    auto c = widget::modelo::padrao_config_widget();
    c.letra = true;
    c.pos = caso.pos;
    const auto l = calcular_layout(c, 1.0);
    EXPECT_TRUE(l.tem_letra);
    EXPECT_EQ(l.letra_x, caso.letra_x);
    EXPECT_EQ(l.letra_largura, caso.letra_largura);
    EXPECT_EQ(l.ancora_x, caso.ancora_x);
    EXPECT_EQ(l.largura, caso.largura);
  }
  auto c = widget::modelo::padrao_config_widget();
  c.titulo = true;
  const auto l = calcular_layout(c, 1.0);
  ASSERT_TRUE(l.tem_titulo);
  // v = 40, E = cut(22 + 153.6875) = 175.
  EXPECT_EQ(l.titulo_altura, 40);
  EXPECT_EQ(l.titulo_largura, 398);
  EXPECT_EQ(l.titulo_x, 0);
  // The title is centred E below the anchor: 199 + 175 less half its height gives 354. Its lower
  // edge is 394, which is 195 below the anchor and still inside the height of 398.
  EXPECT_EQ(l.titulo_y, 199 + 175 - 20);
  EXPECT_EQ(l.ext_base, 195);
  EXPECT_EQ(l.altura, 398);
  // The title line is as wide as the visualiser area: it bounds the content
  // across, and a fit to a width between the rings' and the title's shrinks.
  EXPECT_EQ(l.ext_esquerda, -199);
  EXPECT_EQ(l.ext_direita, 199);
  // 360 lies between the rings' 306 and the title's 398.
  const auto justo = calcular_layout(c, 1.0, Limites{360, 2000});
  EXPECT_LT(justo.escala, 1.0);
  EXPECT_LE(justo.ext_direita - justo.ext_esquerda, 360 + 1);
}

TEST(OpacidadeWidget, ByteArredondaAoParEConsideraPausaTudo) {
  struct Caso {
    double opac;
    const char* pausa;
    double nivel;
    int esperado;
  };
  // 50 % of 255 is 127.5 and goes to the even 128. The level counts with "tudo", where 100 % at
  // level 0.5 gives the same 127.5, and is ignored with "vu". Percentages outside 0 to 100 are
  // clamped, so 150 gives 255 and -20 gives 0.
  for (const auto& caso : {Caso{50, "vu", 1, 128}, Caso{100, "tudo", 0.5, 128}, Caso{100, "tudo", 0, 0},
                           Caso{150, "vu", 0, 255}, Caso{-20, "vu", 1, 0}, Caso{100, "vu", 0, 255}}) {
    auto c = widget::modelo::padrao_config_widget();
    c.opac = caso.opac;
    c.pausa = caso.pausa;
    EXPECT_EQ(widget::perf::opacidade_byte(caso.nivel, c), caso.esperado) << caso.opac << " " << caso.pausa;
  }
}

}  // namespace
