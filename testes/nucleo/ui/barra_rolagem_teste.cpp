#include <gtest/gtest.h>

#include <vector>

#include "nucleo/ui/barra_rolagem.h"

namespace {

namespace b = ui::barra_rolagem;

// A 684 px window: 640 visible, a 620 px track; content 1280 high scrolls
// by 640 and gets a 310 px thumb.
constexpr double visivel = 640, trilho = 620, conteudo = 1280, faixa = 640;

TEST(BarraRolagem, Alca) {
  EXPECT_DOUBLE_EQ(b::altura_alca(trilho, visivel, conteudo), 310);
  EXPECT_DOUBLE_EQ(b::altura_alca(trilho, visivel, 20000), 30);  // never thinner than 30
  EXPECT_DOUBLE_EQ(b::y_alca(0, faixa, trilho, 310), 0);
  EXPECT_DOUBLE_EQ(b::y_alca(faixa, faixa, trilho, 310), 310);
  EXPECT_DOUBLE_EQ(b::y_alca(320, faixa, trilho, 310), 155);
  EXPECT_DOUBLE_EQ(b::y_alca(9999, faixa, trilho, 310), 310);  // past the end: clamped
  EXPECT_DOUBLE_EQ(b::y_alca(5, 0, trilho, 310), 0);           // nothing to scroll
}

TEST(BarraRolagem, Pressao) {
  struct Caso {
    double p, distancia;
    double ancora, depois;
  };
  for (const Caso& c : std::vector<Caso>{
           {100, 0, 100, 0},     // on the thumb: anchors, does not move
           {400, 0, -1, 640},    // below it: one page down
           {600, 300, -1, 640},  // near the end: stops at the end
           {10, 400, -1, 0},     // above it, near the top: stops at the top
           {200, 320, 45, 320},  // the thumb at 155..465, grabbed 45 px in
       }) {
    const auto r = b::pressionar(c.p, c.distancia, faixa, trilho, visivel, 310);
    EXPECT_DOUBLE_EQ(r.ancora, c.ancora) << c.p << " " << c.distancia;
    EXPECT_DOUBLE_EQ(r.distancia, c.depois) << c.p << " " << c.distancia;
  }
}

TEST(BarraRolagem, ArrasteERoda) {
  // Thumb travel 310 maps onto the scroll range 640.
  EXPECT_DOUBLE_EQ(b::arrastar(155 + 45, 45, faixa, trilho, 310), 320);
  EXPECT_DOUBLE_EQ(b::arrastar(2000, 45, faixa, trilho, 310), faixa);
  EXPECT_DOUBLE_EQ(b::arrastar(-2000, 45, faixa, trilho, 310), 0);
  EXPECT_DOUBLE_EQ(b::arrastar(50, 0, faixa, trilho, trilho), faixa);  // no travel: max(.., 1)
  EXPECT_DOUBLE_EQ(b::rolar(100, -120, faixa), 220);
  EXPECT_DOUBLE_EQ(b::rolar(100, 120, faixa), 0);
  EXPECT_DOUBLE_EQ(b::rolar(600, -120, faixa), faixa);
}

}  // namespace
