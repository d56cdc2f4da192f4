// Both families of canvas operations: the main window's (graficos) and the
// overlay's (mostrador), where they agree and where they differ on purpose.
#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/graficos/tela.h"
#include "nucleo/mostrador/tela.h"

namespace {

Tela com(size_t w, size_t h, PixelTela p) {
  Tela t(w, h);
  std::fill(t.pixels.begin(), t.pixels.end(), p);
  return t;
}

TEST(Tela, NovaETransparente) {
  const Tela t(3, 2);
  ASSERT_EQ(t.pixels.size(), 6u);
  for (const PixelTela& p : t.pixels) EXPECT_EQ(p, PixelTela{});
}

TEST(MisturarPixel, CoberturaNulaCheiaEParcial) {
  const PixelTela base{0.2f, 0.1f, 0.05f, 0.4f};
  for (float c : {0.0f, -0.5f, std::nanf("")}) {
    Tela t = com(2, 1, base);
    graficos::misturar_pixel(t, 1, 0, {255, 0, 0}, c);
    mostrador::misturar_pixel(t.pixels, 0, {255, 0, 0, 255}, c);
    EXPECT_EQ(t.pixels[0], base);
    EXPECT_EQ(t.pixels[1], base);
  }
  Tela t = com(1, 1, base);
  graficos::misturar_pixel(t, 0, 0, {255, 51, 0}, 1);
  EXPECT_EQ(t.pixels[0], (PixelTela{1, 0.2f, 0, 1}));
  // For an opaque colour both modules give the same pixel.
  Tela a = com(1, 1, base), b = com(1, 1, base);
  graficos::misturar_pixel(a, 0, 0, {200, 100, 50}, 0.3f);
  mostrador::misturar_pixel(b.pixels, 0, {200, 100, 50, 255}, 0.3f);
  EXPECT_FLOAT_EQ(a.pixels[0].r, b.pixels[0].r);
  EXPECT_FLOAT_EQ(a.pixels[0].g, b.pixels[0].g);
  EXPECT_FLOAT_EQ(a.pixels[0].b, b.pixels[0].b);
  EXPECT_FLOAT_EQ(a.pixels[0].a, b.pixels[0].a);
}

TEST(MisturarPixel, OverlayTranslucidoSubstituiFracao) {
  Tela t = com(1, 1, {1, 1, 1, 1});
  mostrador::misturar_pixel(t.pixels, 0, {255, 255, 255, 128}, 1);
  EXPECT_FLOAT_EQ(t.pixels[0].a, 128.0f / 255);
  EXPECT_FLOAT_EQ(t.pixels[0].r, 128.0f / 255);
}

TEST(ComporLinha, IguaisNasDuasFamiliasEMaisCurta) {
  const std::vector<PixelTela> origem = {{0.5f, 0.25f, 0, 0.5f}, {0.1f, 0.2f, 0.3f, 0.6f}, {1, 1, 1, 1}};
  std::vector<PixelTela> a = {{0, 0, 1, 1}, {0.2f, 0.2f, 0.2f, 0.4f}};
  std::vector<PixelTela> b = a;
  graficos::compor_linha(a, origem, 0.7f);
  mostrador::compor_linha(b, origem, 0.7f);
  EXPECT_EQ(a, b);
  // dest.r = 0 * (1 - 0.35) + 0.5 * 0.7
  EXPECT_FLOAT_EQ(a[0].r, 0.35f);
  EXPECT_FLOAT_EQ(a[0].b, 1 - 0.35f);
  EXPECT_FLOAT_EQ(a[0].a, 1);
  std::vector<PixelTela> curto = {{0, 0, 0, 0}};
  graficos::compor_linha(curto, origem, 1);
  EXPECT_EQ(curto[0], origem[0]);
}

TEST(Desfocar, NucleoDeRaioUm) {
  for (float sigma : {0.1f, 0.2f, 1.0f / 3}) {
    const auto k = mostrador::nucleo_gaussiano(sigma);
    ASSERT_EQ(k.size(), 3u) << sigma;
    const float fora = std::exp(-1 / (2 * sigma * sigma));
    EXPECT_FLOAT_EQ(k[0], fora / (1 + 2 * fora));
    EXPECT_FLOAT_EQ(k[1], 1 / (1 + 2 * fora));
    EXPECT_EQ(k[0], k[2]);
  }
  EXPECT_EQ(mostrador::nucleo_gaussiano(0.34f).size(), 5u);
  EXPECT_EQ(mostrador::nucleo_gaussiano(2).size(), 13u);
  // Sigma 0 (and not a number) is the identity kernel, not NaN.
  EXPECT_EQ(mostrador::nucleo_gaussiano(0), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(mostrador::nucleo_gaussiano(std::nanf("")), (std::vector<float>{0, 1, 0}));
}

TEST(Desfocar, UmPixelPerdeOsToquesDeFora) {
  const Tela t = com(1, 1, {1, 1, 1, 1});
  for (float sigma : {0.5f, 1.0f, 3.0f}) {
    const float w0 = mostrador::nucleo_gaussiano(sigma)[static_cast<size_t>(std::ceil(3 * sigma))];
    const Tela g = graficos::desfocar(t, sigma);
    const Tela m = mostrador::desfocar(t, sigma);
    EXPECT_FLOAT_EQ(g.pixels[0].a, w0 * w0) << sigma;
    EXPECT_LT(g.pixels[0].a, 1);
    EXPECT_EQ(g.pixels, m.pixels);
  }
}

TEST(Desfocar, SeparavelETransparenteNasBordas) {
  Tela t(5, 4);
  t.pixels[1 * 5 + 2] = {0.5f, 0.25f, 0.125f, 0.5f};
  const Tela g = graficos::desfocar(t, 0.6f);
  const auto k = mostrador::nucleo_gaussiano(0.6f);  // radius 2
  ASSERT_EQ(k.size(), 5u);
  // Pixel (3, 3): dx = +1, dy = +2 from the source.
  EXPECT_FLOAT_EQ(g.pixels[3 * 5 + 3].a, k[1] * 0.5f * k[0]);
  EXPECT_FLOAT_EQ(g.pixels[3 * 5 + 3].r, k[1] * 0.5f * k[0]);
  EXPECT_EQ(g.largura, 5u);
  EXPECT_EQ(g.altura, 4u);
  const Tela vazia = graficos::desfocar(Tela{}, 2);
  EXPECT_TRUE(vazia.pixels.empty());
}

// The blur skips zero pixels and walks the taps in another loop order; it
// must still give, to the bit, the direct sum of each output's taps inside
// the canvas from k = -r up. Fixtures: empty rows and columns around the
// content, content on the edges, holes inside, a canvas thinner than the
// kernel, and the buffers reused from a larger earlier blur.
TEST(Desfocar, IgualASomaDiretaDosToques) {
  auto direta = [](const Tela& t, float sigma) {
    const std::vector<float> k = mostrador::nucleo_gaussiano(sigma);
    const int64_t r = int64_t(k.size() / 2), w = int64_t(t.largura), h = int64_t(t.altura);
    auto passo = [&](const std::vector<PixelTela>& o, int64_t dx, int64_t dy) {
      std::vector<PixelTela> s(o.size());
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
          for (int64_t i = -r; i <= r; ++i) {
            const int64_t sx = x + i * dx, sy = y + i * dy;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            const PixelTela& p = o[size_t(sy * w + sx)];
            PixelTela& a = s[size_t(y * w + x)];
            const float wk = k[size_t(i + r)];
            a.r += wk * p.r, a.g += wk * p.g, a.b += wk * p.b, a.a += wk * p.a;
          }
      return s;
    };
    return passo(passo(t.pixels, 1, 0), 0, 1);
  };
  auto ruido = [](size_t w, size_t h, unsigned semente, int buracos) {
    Tela t(w, h);
    for (size_t i = 0; i < t.pixels.size(); ++i) {
      semente = semente * 1103515245u + 12345u;
      if (int(semente >> 28) < buracos) continue;
      const float a = float((semente >> 8) & 255) / 255;
      t.pixels[i] = {a * 0.9f, a * 0.5f, a * 0.1f, a};
    }
    return t;
  };
  Tela anel(40, 30);
  for (size_t y = 0; y < 30; ++y)
    for (size_t x = 0; x < 40; ++x) {
      const float d = std::hypot(float(x) - 20, float(y) - 15);
      if (d > 8 && d < 11) anel.pixels[y * 40 + x] = {0.3f, 0.6f, 0.9f, 0.9f};
    }
  Tela canto(25, 25);
  canto.pixels[0] = {1, 1, 1, 1};
  canto.pixels[24 * 25 + 24] = {0.5f, 0, 0.25f, 0.5f};
  struct Caso {
    const char* nome;
    Tela tela;
    float sigma;
  };
  const Caso casos[] = {
      {"anel", anel, 2.2f},
      {"cantos", canto, 3},
      {"cheia", ruido(17, 13, 7, 0), 1.3f},
      {"buracos", ruido(31, 9, 3, 12), 0.8f},
      {"fina", ruido(3, 40, 5, 4), 4},
      {"linha", ruido(50, 1, 9, 8), 2},
      {"sigma0", anel, 0},
  };
  Tela saida;
  std::vector<PixelTela> meio, reta;
  mostrador::desfocar_em(ruido(60, 60, 1, 0), 5, saida, meio);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::vector<PixelTela> esperado = direta(c.tela, c.sigma);
    EXPECT_EQ(mostrador::desfocar(c.tela, c.sigma).pixels, esperado);
    mostrador::desfocar_em(c.tela, c.sigma, saida, meio);
    EXPECT_EQ(saida.pixels, esperado);
    EXPECT_EQ(saida.largura, c.tela.largura);
    mostrador::desfocar_reto_em(c.tela, c.sigma, saida, meio, reta);
    EXPECT_EQ(saida.pixels, mostrador::desfocar_reto(c.tela, c.sigma).pixels);
  }
}

// Told where the non-zero pixels are, both blurs skip the rest: the result
// must be the whole blur's to the bit, and nothing may be non-zero outside
// the region they return. Fixtures: a tight region, a loose one, content
// whose reach is clipped by each edge, a region past the canvas, an empty
// one over an empty canvas, holes of zeros inside.
TEST(Desfocar, RegiaoOcupadaIgualAoTodo) {
  auto mancha = [](size_t w, size_t h, graficos::Regiao g, unsigned semente) {
    Tela t(w, h);
    for (size_t y = g.y0; y < std::min(g.y1, h); ++y)
      for (size_t x = g.x0; x < std::min(g.x1, w); ++x) {
        semente = semente * 1103515245u + 12345u;
        if ((semente >> 28) < 4) continue;  // holes
        const float a = float((semente >> 8) & 255) / 255;
        t.pixels[y * w + x] = {a * 0.2f, a * 0.7f, a * 0.4f, a};
      }
    return t;
  };
  struct Caso {
    const char* nome;
    size_t w, h;
    graficos::Regiao conteudo, dita;
    float sigma;
  };
  const Caso casos[] = {
      {"justa", 60, 50, {20, 15, 31, 27}, {20, 15, 31, 27}, 2.5f},
      {"folgada", 60, 50, {20, 15, 31, 27}, {10, 5, 45, 40}, 2.5f},
      {"esquerda_topo", 40, 40, {0, 0, 6, 5}, {0, 0, 6, 5}, 3},
      {"direita_baixo", 40, 30, {33, 24, 40, 30}, {33, 24, 40, 30}, 3},
      {"alem_da_tela", 30, 30, {25, 25, 30, 30}, {25, 25, 90, 90}, 1.2f},
      {"maior_que_a_tela", 12, 9, {0, 0, 12, 9}, {0, 0, 12, 9}, 4},
      {"um_pixel", 25, 25, {12, 12, 13, 13}, {12, 12, 13, 13}, 1},
      {"vazia", 20, 20, {0, 0, 0, 0}, {20, 20, 0, 0}, 2},
  };
  Tela todo, parte;
  std::vector<PixelTela> meio, reta;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Tela t = mancha(c.w, c.h, c.conteudo, 7);
    for (bool em_reto : {false, true}) {
      SCOPED_TRACE(em_reto ? "reto" : "premultiplicado");
      graficos::Regiao fora;
      if (em_reto) {
        graficos::desfocar_reto_em(t, c.sigma, todo, meio, reta);
        fora = graficos::desfocar_reto_em(t, c.sigma, parte, meio, reta, c.dita);
      } else {
        graficos::desfocar_em(t, c.sigma, todo, meio);
        fora = graficos::desfocar_em(t, c.sigma, parte, meio, c.dita);
      }
      EXPECT_EQ(parte.pixels, todo.pixels);
      EXPECT_EQ(parte.largura, c.w);
      EXPECT_LE(fora.x1, c.w);
      EXPECT_LE(fora.y1, c.h);
      for (size_t y = 0; y < c.h; ++y)
        for (size_t x = 0; x < c.w; ++x)
          if (x < fora.x0 || x >= fora.x1 || y < fora.y0 || y >= fora.y1) {
            ASSERT_EQ(todo.pixels[y * c.w + x], PixelTela{}) << x << "," << y;
          }
    }
  }
}

TEST(Desfocar, RetoGuardaOMatiz) {
  // An opaque red pixel beside a faint blue one: in straight colour the
  // blend of the two hues is even; premultiplied, the red dominates.
  Tela t(2, 1);
  t.pixels[0] = {1, 0, 0, 1};
  t.pixels[1] = {0, 0, 0.1f, 0.1f};
  const auto nucleo = mostrador::nucleo_gaussiano(0.5f);
  const float* k = nucleo.data() + nucleo.size() / 2;  // k[0] is the centre
  const Tela r = mostrador::desfocar_reto(t, 0.5f);
  // Pixel 1 after both passes: horizontal k[-1]*p0 + k[0]*p1, then the
  // vertical pass of a one-row canvas multiplies by k[0].
  const float a = (k[-1] * 1 + k[0] * 0.1f) * k[0];
  const float vermelho = (k[-1] * 1 + k[0] * 0) * k[0];
  const float azul = (k[-1] * 0 + k[0] * 1) * k[0];
  EXPECT_FLOAT_EQ(r.pixels[1].a, a);
  EXPECT_FLOAT_EQ(r.pixels[1].r, vermelho * a);
  EXPECT_FLOAT_EQ(r.pixels[1].b, azul * a);
  // A pixel with A <= 0 counts as fully transparent black.
  Tela u(1, 1);
  u.pixels[0] = {5, 5, 5, 0};
  EXPECT_EQ(mostrador::desfocar_reto(u, 1).pixels[0].r, 0);
}

TEST(DesenharSombra, MascaraCorEComposicao) {
  Tela forma(3, 1);
  forma.pixels[1] = {1, 1, 1, 1};
  const std::vector<float> mascara = {1, 0, 0.5f};
  std::vector<PixelTela> destino(3, PixelTela{0, 0, 0, 0});
  graficos::desenhar_sombra(forma, 2, 3, 1, mascara, {255, 0, 51}, 0.25f, 4, destino);
  const Tela b = graficos::desfocar(forma, 0.5f);
  const float w0 = std::min(b.pixels[0].a * 4, 1.0f);
  EXPECT_FLOAT_EQ(destino[0].a, w0);
  EXPECT_FLOAT_EQ(destino[0].r, w0);
  EXPECT_FLOAT_EQ(destino[0].b, 0.2f * w0);
  EXPECT_EQ(destino[1], PixelTela{});
  EXPECT_FLOAT_EQ(destino[2].a, std::min(b.pixels[2].a * 4, 1.0f) * 0.5f);
}

TEST(ColarImagem, SoAParteQueCabe) {
  ImagemRgba im;
  im.largura = 2;
  im.altura = 2;
  im.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 51};
  Tela t(2, 2);
  mostrador::colar_imagem(t, im, -1, 1);
  EXPECT_EQ(t.pixels[0], PixelTela{});
  EXPECT_EQ(t.pixels[1], PixelTela{});
  EXPECT_EQ(t.pixels[2], (PixelTela{0, 1, 0, 1}));
  EXPECT_EQ(t.pixels[3], PixelTela{});
  mostrador::colar_imagem(t, im, 1, 0);
  EXPECT_EQ(t.pixels[1], (PixelTela{1, 0, 0, 1}));
  EXPECT_EQ(t.pixels[3], (PixelTela{0, 0, 1, 1}));
  Tela nova(2, 2);
  mostrador::colar_imagem(nova, im, 0, 0);
  EXPECT_FLOAT_EQ(nova.pixels[3].r, 0.2f);
  EXPECT_FLOAT_EQ(nova.pixels[3].a, 0.2f);
  const Tela antes = t;
  mostrador::colar_imagem(t, im, 2, 0);
  mostrador::colar_imagem(t, im, -2, 0);
  mostrador::colar_imagem(t, im, INT64_MIN, INT64_MAX);
  EXPECT_EQ(t.pixels, antes.pixels);
}

TEST(ParaBytes, ArredondamentoEAlfa) {
  Tela t(4, 1);
  t.pixels[0] = {0.7f, 0.3f, 0.9f, 0};     // transparent: colour ignored
  t.pixels[1] = {0.25f, 0.125f, 0, 0.5f};  // straight 0.5, 0.25
  t.pixels[2] = {0.8f, 0, 0, 2};           // A above 1
  t.pixels[3] = {-1, 2, 0.5f, 1};
  const ImagemRgba g = graficos::imagem_para_ui(t);
  const ImagemRgba m = mostrador::tela_para_bytes(t);
  ASSERT_EQ(g.pixels.size(), 16u);
  EXPECT_EQ(g.largura, 4u);
  EXPECT_EQ(m.altura, 1u);
  EXPECT_EQ(std::vector<uint8_t>(g.pixels.begin(), g.pixels.begin() + 8),
            (std::vector<uint8_t>{0, 0, 0, 0, 128, 64, 0, 128}));
  EXPECT_EQ(std::vector<uint8_t>(m.pixels.begin(), m.pixels.begin() + 8),
            (std::vector<uint8_t>{0, 0, 0, 0, 128, 64, 0, 128}));
  // The main window divides by the raw alpha, the overlay by alpha clamped.
  EXPECT_EQ(g.pixels[8], 102);
  EXPECT_EQ(m.pixels[8], 204);
  EXPECT_EQ(g.pixels[11], 255);
  EXPECT_EQ(std::vector<uint8_t>(g.pixels.begin() + 12, g.pixels.end()), (std::vector<uint8_t>{0, 255, 128, 255}));
  // Fewer pixels than width x height: the rest stays zero.
  Tela curta(2, 2);
  curta.pixels = {PixelTela{1, 1, 1, 1}};
  EXPECT_EQ(graficos::imagem_para_ui(curta).pixels,
            (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A canvas value that is not a number gives a defined byte (0) in both
// conversions, never a cast of NaN.
TEST(Tela, ValoresNaoNumericosDaoZero) {
  const float nan = std::nanf("");
  Tela t(3, 1);
  t.pixels[0] = {nan, nan, nan, nan};
  t.pixels[1] = {nan, 0.5f, 0, 1};
  t.pixels[2] = {0.25f, 0.25f, 0.25f, nan};
  const std::vector<uint8_t> esperado{0, 0, 0, 0, 0, 128, 0, 255, 0, 0, 0, 0};
  EXPECT_EQ(graficos::imagem_para_ui(t).pixels, esperado);
  EXPECT_EQ(mostrador::tela_para_bytes(t).pixels, esperado);
}

}  // namespace
