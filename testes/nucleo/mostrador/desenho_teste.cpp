// The overlay's picture: sizes, value text, level colours, text placement
// and the glyph tile, with a text renderer that draws a solid box.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "desempenho/mostrador_anterior.h"
#include "desempenho/mostrador_quadro_inteiro.h"
#include "nucleo/mostrador/desenho.h"

namespace {

using Px = std::array<int, 4>;

Px px(const ImagemRgba& img, uint32_t x, uint32_t y) {
  const uint8_t* p = img.pixels.data() + (size_t{y} * img.largura + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

struct Pedido {
  std::string texto, face;
  int altura, peso;
};

// Every character a box altura/2 wide and altura tall, fully covered.
struct Caixas {
  std::shared_ptr<std::vector<Pedido>> pedidos = std::make_shared<std::vector<Pedido>>();
  mostrador::RasterizarTexto funcao() const {
    return [p = pedidos](std::string_view t, std::string_view f, int h, int w) {
      p->push_back({std::string(t), std::string(f), h, w});
      mostrador::MascaraTexto m;
      m.largura = std::max<size_t>(t.size() * size_t(h) / 2, 1);
      m.altura = size_t(std::max(h, 1));
      m.cobertura.assign(m.largura * m.altura, 255);
      return m;
    };
  }
};

mostrador::EstadoMostrador estado(bool tem, int32_t valor, bool mudo, float escala = 1) {
  return {tem, valor, "master", std::nullopt, escala, mudo};
}

mostrador::EstiloMostrador estilo(bool barra, bool claro = false, std::string cor = "roxo") {
  mostrador::EstiloMostrador e;
  e.cor = std::move(cor);
  e.barra = barra;
  e.tema_claro = claro;
  e.cinza_inicio = {78, 82, 118};
  e.cinza_fim = {96, 88, 132};
  return e;
}

const ImagemRgba sem_icone;

TEST(Mostrador, TamanhosPorEstiloEEscala) {
  struct Caso {
    bool barra;
    float escala;
    uint32_t w, h;
  };
  const Caso casos[] = {{false, 1, 164, 164}, {true, 1, 100, 262}, {false, 1.5f, 246, 246}, {true, 1.5f, 150, 393}};
  for (const Caso& c : casos) {
    const ImagemRgba img =
        mostrador::desenhar_mostrador(estado(true, 64, false, c.escala), estilo(c.barra), sem_icone, {});
    EXPECT_EQ(img.largura, c.w);
    EXPECT_EQ(img.altura, c.h);
    EXPECT_EQ(img.pixels.size(), size_t{c.w} * c.h * 4);
  }
}

// A pot turning through values, the mute key, a style or scale change: every
// frame drawn through the one kept cache is the frame a fresh drawing gives.
TEST(Mostrador, CacheDaMolduraDaOMesmoQuadro) {
  struct Passo {
    mostrador::EstadoMostrador estado;
    mostrador::EstiloMostrador estilo;
  };
  const Passo passos[] = {
      {estado(true, 96, false), estilo(false)},
      {estado(true, 12, false), estilo(false)},
      {estado(true, 127, true), estilo(false, false, "verde")},
      {estado(false, 0, false), estilo(false)},
      {estado(true, 64, false), estilo(false, true)},
      {estado(true, 64, false), estilo(true, true)},
      {estado(true, 1, false), estilo(true, true, "azul")},
      {estado(true, 80, false, 1.5f), estilo(true, true)},
      {estado(true, 80, false, 1.5f), estilo(false, true)},
      {estado(true, 0, false, 1.5f), estilo(false, false)},
      {estado(true, 100, false), estilo(false, false)},
  };
  const ImagemRgba icone = mostrador::desenhar_glifo(34, "A", "Segoe UI", 0.46, Caixas{}.funcao());
  mostrador::CacheMostrador cache;
  for (size_t i = 0; i < std::size(passos); ++i) {
    const Passo& p = passos[i];
    const ImagemRgba frio = mostrador::desenhar_mostrador(p.estado, p.estilo, icone, Caixas{}.funcao());
    const ImagemRgba guardado = mostrador::desenhar_mostrador(p.estado, p.estilo, icone, Caixas{}.funcao(), cache);
    EXPECT_EQ(guardado.largura, frio.largura) << i;
    EXPECT_TRUE(guardado.pixels == frio.pixels) << "passo " << i;
  }
}

// The frame blurs and composes only where the level's arc or bar reaches;
// the drawing that convolves and composes the whole canvas must give the
// same bytes at every level, in both styles and themes, live, muted and
// without a value, at the scales of common screens.
TEST(Mostrador, RegiaoDoNivelIgualAoDesenhoInteiro) {
  struct Forma {
    bool barra, claro;
  };
  const Forma formas[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  const float escalas[] = {1, 1.5f};
  struct Nivel {
    bool tem;
    int32_t valor;
    bool mudo;
  };
  // Empty, the arc's start alone, partial, near full, full; muted; no value.
  const Nivel niveis[] = {{true, 0, false},   {true, 1, false}, {true, 40, false}, {true, 95, false},
                          {true, 127, false}, {true, 64, true}, {false, 0, false}};
  const ImagemRgba icone = mostrador::desenhar_glifo(34, "A", "Segoe UI", 0.46, Caixas{}.funcao());
  for (const Forma& f : formas)
    for (float escala : escalas) {
      mostrador::CacheMostrador cache;
      for (const Nivel& n : niveis) {
        const auto e = estado(n.tem, n.valor, n.mudo, escala);
        const auto st = estilo(f.barra, f.claro, f.claro ? "laranja" : "roxo");
        const ImagemRgba novo = mostrador::desenhar_mostrador(e, st, icone, Caixas{}.funcao(), cache);
        const ImagemRgba inteiro = mostrador::anterior::desenhar_mostrador(e, st, icone, Caixas{}.funcao());
        ASSERT_TRUE(novo.pixels == inteiro.pixels)
            << "barra " << f.barra << " claro " << f.claro << " escala " << escala << " valor " << n.valor << " mudo "
            << n.mudo << " tem " << n.tem;
      }
    }
}

// A frame works out again only the pixels its level, glow, icon and text
// reach and keeps the rest of the last frame's bytes: every frame of a pot
// turning up, down and back, muted or without a value, must give the bytes of
// the drawing that composes and converts the whole card, in both styles and
// themes, at the scales of common screens. The icon and the text sit on the
// level's glow, and a frame after a fuller one must put back what that one
// changed.
TEST(Mostrador, MesmosBytesQueOQuadroInteiro) {
  struct Forma {
    bool barra, claro;
  };
  const Forma formas[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  const float escalas[] = {1, 1.25f, 2};
  struct Nivel {
    bool tem;
    int32_t valor;
    bool mudo;
  };
  // Empty, the level's start alone, 1/127, half, full and down again, muted,
  // no value, and a value right after each.
  const Nivel niveis[] = {{true, 0, false},   {true, 1, false},  {true, 2, false},   {true, 64, false},
                          {true, 127, false}, {true, 126, true}, {true, 30, false},  {false, 0, false},
                          {true, 100, false}, {true, 64, true},  {true, 127, true},  {true, 0, true},
                          {true, 1, false},   {false, 0, true},  {true, 127, false}, {true, 0, false}};
  for (const Forma& f : formas)
    for (float escala : escalas) {
      const ImagemRgba icone =
          mostrador::desenhar_glifo(uint32_t(34 * escala), "A", "Segoe UI", 0.46, Caixas{}.funcao());
      mostrador::CacheMostrador cache;
      mostrador::quadro_inteiro::CacheMostrador cache_inteiro;
      for (const Nivel& n : niveis) {
        const auto e = estado(n.tem, n.valor, n.mudo, escala);
        const auto st = estilo(f.barra, f.claro, f.claro ? "azul" : "roxo");
        const ImagemRgba novo = mostrador::desenhar_mostrador(e, st, icone, Caixas{}.funcao(), cache);
        const ImagemRgba inteiro =
            mostrador::quadro_inteiro::desenhar_mostrador(e, st, icone, Caixas{}.funcao(), cache_inteiro);
        ASSERT_EQ(novo.largura, inteiro.largura);
        ASSERT_TRUE(novo.pixels == inteiro.pixels)
            << "barra " << f.barra << " claro " << f.claro << " escala " << escala << " valor " << n.valor << " mudo "
            << n.mudo << " tem " << n.tem;
      }
    }
}

// A text already drawn at the card's scale is not rasterised again; a new
// text, or the same at another scale, is, at that scale's height.
TEST(Mostrador, TextoRasterizadoUmaVezPorEscala) {
  struct Passo {
    mostrador::EstadoMostrador estado;
    bool barra;
    size_t pedidos;  // rasterisations so far
    int altura;      // of the last one
  };
  const Passo passos[] = {
      {estado(true, 96, false), false, 1, 12},      {estado(true, 12, false), false, 2, 12},
      {estado(true, 96, false), false, 2, 12},      {estado(true, 96, true), false, 3, 12},
      {estado(true, 12, true), false, 3, 12},       {estado(true, 96, false, 1.5f), false, 4, 18},
      {estado(true, 96, false, 1.5f), true, 5, 18},
  };
  const Caixas caixas;
  const auto rasterizar = caixas.funcao();
  mostrador::CacheMostrador cache;
  for (size_t i = 0; i < std::size(passos); ++i) {
    const Passo& p = passos[i];
    mostrador::desenhar_mostrador(p.estado, estilo(p.barra), sem_icone, rasterizar, cache);
    ASSERT_EQ(caixas.pedidos->size(), p.pedidos) << "passo " << i;
    EXPECT_EQ(caixas.pedidos->back().altura, p.altura) << "passo " << i;
  }
}

TEST(Mostrador, TextoDoValor) {
  const std::pair<mostrador::EstadoMostrador, std::string> casos[] = {
      {estado(true, 127, false), "100%"}, {estado(true, 64, false), "50%"},  {estado(true, 1, false), "1%"},
      {estado(true, 0, false), "0%"},     {estado(true, 100, true), "MUDO"}, {estado(false, 0, false), "—"},
      {estado(false, 0, true), "MUDO"},
  };
  for (const auto& [e, t] : casos) EXPECT_EQ(mostrador::texto_valor(e), t);
}

TEST(Mostrador, GradientesPorNomeExato) {
  using R = mostrador::Rgb;
  EXPECT_EQ(mostrador::cores_destaque("azul"), std::pair(R{30, 110, 255}, R{0, 200, 255}));
  EXPECT_EQ(mostrador::cores_destaque("laranja"), std::pair(R{255, 150, 40}, R{255, 70, 90}));
  for (const char* outro : {"Azul", "roxo", "", "verde "})
    EXPECT_EQ(mostrador::cores_destaque(outro), std::pair(R{61, 123, 255}, R{140, 82, 255})) << outro;
  EXPECT_EQ(mostrador::misturar_cores({0, 0, 0}, {100, 200, 50}, 2), (R{100, 200, 50}));
}

TEST(Mostrador, TextoCentradoNaCorDoEstado) {
  struct Caso {
    mostrador::EstadoMostrador e;
    bool claro;
    Px cor;
  };
  const Caso casos[] = {
      {estado(true, 100, true), false, {0xff, 0x6b, 0x81, 255}},
      {estado(true, 100, false), false, {0xec, 0xec, 0xf4, 255}},
      {estado(true, 100, false), true, {0x18, 0x18, 0x22, 255}},
  };
  for (const Caso& c : casos) {
    Caixas caixas;
    const ImagemRgba img = mostrador::desenhar_mostrador(c.e, estilo(false, c.claro), sem_icone, caixas.funcao());
    ASSERT_EQ(caixas.pedidos->size(), 1u);
    EXPECT_EQ((*caixas.pedidos)[0].face, "Segoe UI");
    EXPECT_EQ((*caixas.pedidos)[0].altura, 12);
    EXPECT_EQ((*caixas.pedidos)[0].peso, mostrador::peso_negrito);
    // Centred at (c, c + 0.17 D) = (82, 104.44).
    EXPECT_EQ(px(img, 82, 104), c.cor);
  }
}

// The top of the round gauge's ring, at half the sweep.
Px topo_anel(const mostrador::EstadoMostrador& e) {
  const ImagemRgba img = mostrador::desenhar_mostrador(e, estilo(false), sem_icone, {});
  return px(img, 81, uint32_t(16 + 66 - 0.405 * 132));
}

TEST(Mostrador, ArcoSegueONivel) {
  const Px vivo = topo_anel(estado(true, 127, false));
  EXPECT_NEAR(vivo[0], 100, 3);  // roxo at its middle: (100.5, 102.5, 255)
  EXPECT_NEAR(vivo[1], 102, 3);
  EXPECT_EQ(vivo[2], 255);
  const Px mudo = topo_anel(estado(true, 127, true));
  EXPECT_NEAR(mudo[0], 87, 3);  // the grey pair at its middle
  EXPECT_NEAR(mudo[2], 125, 3);
  const Px vazio = topo_anel(estado(true, 0, false));
  const Px sem_valor = topo_anel(estado(false, 127, false));
  EXPECT_EQ(vazio, sem_valor) << "level 0 and no value both show only the track";
  EXPECT_LT(vazio[2], 200);
}

TEST(Mostrador, BarraEnchePorBaixo) {
  // Track from y = 16 + 54.4 to 16 + 230 - 64.6; a point near its bottom.
  auto cor = [](int32_t valor) {
    const ImagemRgba img = mostrador::desenhar_mostrador(estado(true, valor, false), estilo(true), sem_icone, {});
    return px(img, 50, 175);
  };
  const Px cheio = cor(127), vazio = cor(0), metade = cor(64);
  EXPECT_NEAR(cheio[0], 64, 4);  // roxo start at the bottom
  EXPECT_EQ(cheio[2], 255);
  EXPECT_EQ(metade, cheio);
  EXPECT_LT(vazio[2], 200);
  // Above the half level: the track again.
  const ImagemRgba img = mostrador::desenhar_mostrador(estado(true, 64, false), estilo(true), sem_icone, {});
  EXPECT_LT(px(img, 50, 80)[2], 200);
}

TEST(Mostrador, IconeColadoNoLugar) {
  ImagemRgba icone;
  icone.largura = icone.altura = 34;
  icone.pixels.assign(34 * 34 * 4, 0);
  for (size_t i = 0; i < 34 * 34; ++i) icone.pixels[i * 4 + 1] = icone.pixels[i * 4 + 3] = 255;
  const ImagemRgba img = mostrador::desenhar_mostrador(estado(true, 0, false), estilo(false), icone, {});
  // Top left at (round(82 - 17), round(82 - 9.24 - 17)) = (65, 56).
  EXPECT_EQ(px(img, 65, 56), (Px{0, 255, 0, 255}));
  EXPECT_EQ(px(img, 98, 89), (Px{0, 255, 0, 255}));
  EXPECT_NE(px(img, 64, 56), (Px{0, 255, 0, 255}));
}

TEST(Glifo, LadrilhoRoxoComTexto) {
  Caixas caixas;
  const ImagemRgba sem = mostrador::desenhar_glifo(10, "", "Segoe MDL2 Assets", 0.42, caixas.funcao());
  ASSERT_EQ(sem.largura, 10u);
  EXPECT_TRUE(caixas.pedidos->empty());
  // Rows 15..17 of 30 average to t = 0.533 of the roxo gradient.
  EXPECT_EQ(px(sem, 5, 5), (Px{103, 101, 255, 255}));
  EXPECT_LT(px(sem, 0, 0)[3], 128) << "rounded corner";
  const ImagemRgba com = mostrador::desenhar_glifo(30, "A", "Segoe UI", 0.46, caixas.funcao());
  ASSERT_EQ(caixas.pedidos->size(), 1u);
  EXPECT_EQ((*caixas.pedidos)[0].altura, 41);  // trunc(0.46 x 90)
  EXPECT_EQ((*caixas.pedidos)[0].peso, mostrador::peso_negrito);
  EXPECT_EQ(px(com, 15, 15), (Px{255, 255, 255, 255}));
  mostrador::desenhar_glifo(30, "x", "Segoe MDL2 Assets", 0.42, caixas.funcao());
  EXPECT_EQ(caixas.pedidos->back().peso, mostrador::peso_normal);
}

TEST(Texto, RecortadoNaTela) {
  Caixas caixas;
  Tela t(4, 4);
  mostrador::desenhar_texto(t, "abcdefgh", "Segoe UI", 10, 700, {255, 0, 0, 255}, 0, 0, caixas.funcao());
  EXPECT_EQ(t.pixels[0], (PixelTela{1, 0, 0, 1}));
  EXPECT_EQ(t.pixels[15], (PixelTela{1, 0, 0, 1}));
}

}  // namespace
