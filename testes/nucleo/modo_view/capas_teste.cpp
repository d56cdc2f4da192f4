#include <gtest/gtest.h>

#include "nucleo/modo_view/capas.h"

namespace {

TEST(CapaRedimensionada, GradienteSemCapa) {
  modo_view::CapasModoView estado;
  const auto g = modo_view::capa_redimensionada(estado, 5);
  ASSERT_EQ(g->largura, 5u);
  ASSERT_EQ(g->canais, 4u);
  EXPECT_EQ(std::vector<uint8_t>(g->bytes.begin(), g->bytes.begin() + 4), (std::vector<uint8_t>{255, 150, 107, 255}));
  // Row 2 of 5: b = 0.5 -> (148.5, 86, 93.5) rounded half away from zero.
  EXPECT_EQ(std::vector<uint8_t>(g->bytes.begin() + 40, g->bytes.begin() + 44),
            (std::vector<uint8_t>{149, 86, 94, 255}));
  EXPECT_EQ(std::vector<uint8_t>(g->bytes.end() - 4, g->bytes.end()), (std::vector<uint8_t>{42, 22, 80, 255}));
  // One row takes the top colour instead of dividing 0 by 0.
  const auto um = modo_view::capa_redimensionada(estado, 1);
  EXPECT_EQ(um->bytes, (std::vector<uint8_t>{255, 150, 107, 255}));
}

TEST(CapaRedimensionada, CacheCompartilhadoELimite) {
  modo_view::CapasModoView estado;
  ImagemRgba capa;
  capa.largura = capa.altura = 2;
  capa.pixels = std::vector<uint8_t>(16, 77);
  estado.capa = capa;
  const auto a = modo_view::capa_redimensionada(estado, 2);
  EXPECT_EQ(a->bytes, capa.pixels);
  EXPECT_EQ(modo_view::capa_redimensionada(estado, 2).get(), a.get());
  for (size_t n = 3; n <= 42; ++n) modo_view::capa_redimensionada(estado, n);
  EXPECT_EQ(estado.por_lado.size(), 41u);  // 41 sizes kept
  modo_view::capa_redimensionada(estado, 43);
  EXPECT_EQ(estado.por_lado.size(), 1u);  // the 42nd new size empties first
  EXPECT_EQ(a->bytes, capa.pixels);       // callers keep their pictures
}

}  // namespace
