#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "nucleo/pil/pil.h"

namespace {

ImagemPil aleatoria(size_t w, size_t h, size_t c, uint32_t semente) {
  std::mt19937 g(semente);
  std::vector<uint8_t> b(w * h * c);
  for (auto& v : b) v = static_cast<uint8_t>(g());
  return pil::imagem_de_bytes(std::move(b), w, h, c);
}

ImagemPil de(std::vector<uint8_t> b, size_t w, size_t h, size_t c) {
  return pil::imagem_de_bytes(std::move(b), w, h, c);
}

TEST(CaixaLimite, UnicoPontoVariosENenhum) {
  std::vector<uint8_t> b(10 * 10);
  b[7 * 10 + 5] = 1;
  EXPECT_EQ(pil::caixa_limite(de(b, 10, 10, 1)), (pil::Caixa{5, 7, 6, 8}));
  b[2 * 10 + 8] = 9;
  b[8 * 10 + 1] = 200;
  EXPECT_EQ(pil::caixa_limite(de(b, 10, 10, 1)), (pil::Caixa{1, 2, 9, 9}));
  EXPECT_FALSE(pil::caixa_limite(de(std::vector<uint8_t>(12), 4, 3, 1)));
  EXPECT_FALSE(pil::caixa_limite(de({}, 0, 0, 1)));
}

TEST(ReduzirBlocos, BlocosDaBordaMenores) {
  // 4x4 by 3 -> 2x2: a 3x3 block, 1x3, 3x1 and 1x1 at the right and bottom.
  std::vector<uint8_t> b(16);
  for (size_t i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i * 10);
  const ImagemPil r = pil::reduzir_blocos(de(b, 4, 4, 1), 3);
  ASSERT_EQ(r.largura, 2u);
  ASSERT_EQ(r.altura, 2u);
  // (450 + 4)/9 = 50.4; (210 + 1)/3 = 70.3; (390 + 1)/3 = 130.3; 150
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{50, 70, 130, 150}));
  // Four channels average independently; k = 1 is a copy.
  const ImagemPil c = de({0, 10, 255, 7, 1, 20, 255, 8}, 2, 1, 4);
  EXPECT_EQ(pil::reduzir_blocos(c, 2).bytes, (std::vector<uint8_t>{1, 15, 255, 8}));
  const ImagemPil a = aleatoria(5, 3, 4, 1);
  EXPECT_EQ(pil::reduzir_blocos(a, 1), a);
  const ImagemPil vazia = pil::reduzir_blocos(de({}, 0, 0, 1), 8);
  EXPECT_EQ(vazia.largura, 0u);
  EXPECT_TRUE(vazia.bytes.empty());
}

// A mask shrunk by 8 (whole blocks summed eight bytes at a time) gives what
// the same bytes give as one channel of a four-channel picture, whose blocks
// go column by column: narrow and partial last blocks, full-scale bytes.
TEST(ReduzirBlocos, MascaraPor8IgualAoCaminhoDeQuatroCanais) {
  for (const size_t w : {1, 7, 8, 9, 15, 16, 17, 24, 31, 33, 399, 400})
    for (const size_t h : {1, 7, 8, 9, 23}) {
      for (const bool cheia : {false, true}) {
        ImagemPil m = aleatoria(w, h, 1, static_cast<uint32_t>(w * 31 + h));
        if (cheia) std::fill(m.bytes.begin(), m.bytes.end(), uint8_t{255});
        std::vector<uint8_t> quatro(w * h * 4);
        for (size_t i = 0; i < w * h; ++i) quatro[i * 4] = m.bytes[i];
        const ImagemPil r = pil::reduzir_blocos(m, 8), q = pil::reduzir_blocos(de(quatro, w, h, 4), 8);
        ASSERT_EQ(r.largura, q.largura);
        ASSERT_EQ(r.altura, q.altura);
        for (size_t i = 0; i < r.bytes.size(); ++i)
          ASSERT_EQ(r.bytes[i], q.bytes[i * 4]) << w << "x" << h << " bloco " << i;
      }
    }
}

TEST(Desfocar, RaioZeroUniformeEVazia) {
  const ImagemPil a = aleatoria(13, 7, 1, 2);
  EXPECT_EQ(pil::desfocar(a, 0), a);
  const ImagemPil u = de(std::vector<uint8_t>(30 * 20, 173), 30, 20, 1);
  for (double raio : {0.4, 1.0, 2.0, 3.7, 12.0, 100.0, 1e300}) EXPECT_EQ(pil::desfocar(u, raio), u) << raio;
  EXPECT_EQ(pil::desfocar(de({}, 0, 0, 1), 3).bytes.size(), 0u);
  EXPECT_EQ(pil::desfocar(a, std::nan("")), a);
}

TEST(Desfocar, ImpulsoEspelhadoEConservado) {
  std::vector<uint8_t> b(21 * 21);
  b[10 * 21 + 10] = 255;
  const ImagemPil r = pil::desfocar(de(b, 21, 21, 1), 2);
  unsigned soma = 0;
  for (size_t y = 0; y < 21; ++y)
    for (size_t x = 0; x < 21; ++x) {
      const uint8_t v = r.bytes[y * 21 + x];
      soma += v;
      // Each box is symmetric; rows are rounded to bytes before the columns
      // are blurred, so only the mirror images agree exactly.
      EXPECT_EQ(v, r.bytes[y * 21 + (20 - x)]);
      EXPECT_EQ(v, r.bytes[(20 - y) * 21 + x]);
    }
  EXPECT_LT(r.bytes[10 * 21 + 10], 255);
  EXPECT_GT(r.bytes[10 * 21 + 10], r.bytes[10 * 21 + 12]);
  EXPECT_NEAR(soma, 255u, 40u);
}

TEST(PassadaCaixa, PesoFracionarioEBordas) {
  // r = 0.5: ww = 2^24 / 2, fw = 2^23 / 2 = 2^22 for each neighbour.
  const std::vector<uint8_t> o = {0, 100, 200};
  std::vector<uint8_t> d(3);
  pil::passada_caixa(o, d, 3, 1, 0.5f);
  // x = 0: (0 * 2^23 + (0 + 100) * 2^22 + 2^23) >> 24 = 25
  // x = 1: 50 + (0 + 200) / 4 = 100; x = 2: 100 + (100 + 200) / 4 = 175
  EXPECT_EQ(d, (std::vector<uint8_t>{25, 100, 175}));
  // A radius longer than the row repeats the edges: ww = 2^24 / 21, fw = 0,
  // acc(0) = 10 * 0 + 0 + 100 + 200 + 8 * 200 = 1900 -> 90.
  pil::passada_caixa(o, d, 3, 1, 10.0f);
  EXPECT_EQ(d, (std::vector<uint8_t>{90, 100, 110}));
}

TEST(Transpor, ColunasViramLinhas) {
  EXPECT_EQ(pil::transpor(std::vector<uint8_t>{1, 2, 3, 4, 5, 6}, 3, 2), (std::vector<uint8_t>{1, 4, 2, 5, 3, 6}));
  const ImagemPil a = aleatoria(70, 33, 1, 3);
  EXPECT_EQ(pil::transpor(pil::transpor(a.bytes, 70, 33), 33, 70), a.bytes);
}

TEST(PesosReamostragem, JanelasEPassos) {
  const pil::TabelaPesos ampliar = pil::pesos_reamostragem(2, 4);
  EXPECT_EQ(ampliar.inicio, (std::vector<size_t>{0, 0, 0, 1}));
  EXPECT_EQ(ampliar.quantidade, (std::vector<size_t>{1, 2, 2, 1}));
  EXPECT_EQ(ampliar.passo, 2u);
  EXPECT_EQ(ampliar.pesos, (std::vector<int32_t>{4194304, 0, 3145728, 1048576, 1048576, 3145728, 4194304, 0}));
  // Shrinking 9 -> 3: scale and support 3; centre 1.5 reads 0..4 (the last
  // weight 0), centre 4.5 reads 2..7, centre 7.5 reads 5..8.
  const pil::TabelaPesos reduzir = pil::pesos_reamostragem(9, 3);
  EXPECT_EQ(reduzir.inicio, (std::vector<size_t>{0, 2, 5}));
  EXPECT_EQ(reduzir.quantidade, (std::vector<size_t>{5, 6, 4}));
  EXPECT_EQ(reduzir.pesos[4], 0);
  EXPECT_EQ(reduzir.passo, 6u);
  for (size_t i = 0; i < 3; ++i) {
    int64_t soma = 0;
    for (size_t k = 0; k < reduzir.quantidade[i]; ++k) soma += reduzir.pesos[i * 6 + k];
    EXPECT_NEAR(soma, 4194304, 3);
  }
  const pil::TabelaPesos vazia = pil::pesos_reamostragem(0, 2);
  EXPECT_EQ(vazia.quantidade, (std::vector<size_t>{0, 0}));
  EXPECT_EQ(vazia.passo, 1u);
}

TEST(Redimensionar, MesmoTamanhoUmPorUmEDoisPorUm) {
  const ImagemPil a = aleatoria(9, 5, 4, 4);
  EXPECT_EQ(pil::redimensionar(a, 9, 5), a);
  const ImagemPil um = de({12, 34, 56, 78}, 1, 1, 4);
  const ImagemPil grande = pil::redimensionar(um, 7, 3);
  ASSERT_EQ(grande.bytes.size(), 7u * 3 * 4);
  for (size_t i = 0; i < 21; ++i)
    EXPECT_EQ((std::vector<uint8_t>(grande.bytes.begin() + i * 4, grande.bytes.begin() + i * 4 + 4)),
              (std::vector<uint8_t>{12, 34, 56, 78}));
  // 0.75/0.25 at the inner positions, edge bytes repeated at the ends:
  // 0.75 * 10 + 0.25 * 210 = 60 (+0.5 rounds down in the fixed-point sum).
  EXPECT_EQ(pil::redimensionar(de({10, 210}, 2, 1, 1), 4, 1).bytes, (std::vector<uint8_t>{10, 60, 160, 210}));
}

// Into a buffer another picture of the same size left (as a frame's glow
// reuses the last frame's): every byte is written, the empty rows and the
// zero ends of rows included, so nothing of the old picture shows.
TEST(Redimensionar, NoBufferReusadoIgualAoNovo) {
  const ImagemPil esparsa = [] {
    ImagemPil m = de(std::vector<uint8_t>(12 * 9), 12, 9, 1);
    m.bytes[3 * 12 + 5] = 200;
    m.bytes[4 * 12 + 6] = 90;
    return m;
  }();
  const ImagemPil vazia = de(std::vector<uint8_t>(12 * 9), 12, 9, 1), cores = aleatoria(12, 9, 4, 8);
  const std::pair<size_t, size_t> tamanhos[] = {{96, 72}, {12, 40}, {5, 4}, {12, 9}, {30, 9}};
  for (const ImagemPil* origem : {&esparsa, &vazia, &cores})
    for (const auto& [w, h] : tamanhos) {
      ImagemPil reusada = de(std::vector<uint8_t>(w * h * origem->canais, 0xab), w, h, origem->canais);
      pil::redimensionar(*origem, w, h, reusada);
      EXPECT_EQ(reusada, pil::redimensionar(*origem, w, h)) << w << "x" << h << " " << origem->canais;
    }
}

TEST(Redimensionar, SoALarguraUmaPassadaEOrdem) {
  const ImagemPil a = aleatoria(11, 6, 4, 5);
  EXPECT_EQ(pil::redimensionar(a, 17, 6), pil::reamostrar_horizontal(a, 17));
  EXPECT_EQ(pil::redimensionar(a, 11, 3), pil::reamostrar_vertical(a, 3));
  // Shrinking both: w*H < h*W runs the vertical pass first.
  const ImagemPil b = aleatoria(40, 30, 1, 6);
  EXPECT_EQ(pil::redimensionar(b, 20, 7), pil::reamostrar_horizontal(pil::reamostrar_vertical(b, 7), 20));
  EXPECT_EQ(pil::redimensionar(b, 7, 20), pil::reamostrar_vertical(pil::reamostrar_horizontal(b, 7), 20));
  // Taller and wider-or-equal: the vertical pass first only when W > w.
  EXPECT_EQ(pil::redimensionar(b, 50, 10), pil::reamostrar_horizontal(pil::reamostrar_vertical(b, 10), 50));
  // Enlarging the height: horizontal first.
  EXPECT_EQ(pil::redimensionar(b, 13, 45), pil::reamostrar_vertical(pil::reamostrar_horizontal(b, 13), 45));
  const ImagemPil vazia = pil::redimensionar(de({}, 0, 0, 4), 0, 0);
  EXPECT_TRUE(vazia.bytes.empty());
}

// The vertical pass worked out for every byte from the weight table, with
// nothing left out.
ImagemPil vertical_inteira(const ImagemPil& img, size_t altura) {
  const pil::TabelaPesos t = pil::pesos_reamostragem(img.altura, altura);
  const size_t linha = img.largura * img.canais;
  std::vector<uint8_t> b(linha * altura);
  for (size_t i = 0; i < altura; ++i)
    for (size_t x = 0; x < linha; ++x) {
      int32_t acc = 1 << 21;
      for (size_t l = 0; l < t.quantidade[i]; ++l)
        acc += img.bytes[(t.inicio[i] + l) * linha + x] * t.pesos[i * t.passo + l];
      b[i * linha + x] = static_cast<uint8_t>(std::clamp(acc >> 22, 0, 255));
    }
  return pil::imagem_de_bytes(std::move(b), img.largura, altura, img.canais);
}

// Non-zero bytes only where `dentro` holds, random values there.
ImagemPil esparsa(size_t w, size_t h, size_t c, uint32_t semente, const std::function<bool(size_t, size_t)>& dentro) {
  std::mt19937 g(semente);
  std::vector<uint8_t> b(w * h * c);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w * c; ++x)
      if (dentro(x / c, y)) b[y * w * c + x] = static_cast<uint8_t>(1 + g() % 255);
  return pil::imagem_de_bytes(std::move(b), w, h, c);
}

// Sparse pictures (a ring, gaps that move from row to row or close, rows
// all zeros) and dense ones, shrunk (long windows) and enlarged by small and
// large factors (windows of two and three rows): the pass that leaves out
// rows of zeros and sums short windows straight into bytes gives the bytes
// of the plain sum.
TEST(Redimensionar, VerticalIgualASomaInteira) {
  auto anel = [](double cx, double r0, double r1) {
    return [=](size_t x, size_t y) {
      const double d = std::hypot(static_cast<double>(x) + 0.5 - cx, static_cast<double>(y) + 0.5 - cx);
      return d >= r0 && d < r1;
    };
  };
  struct Caso {
    const char* nome;
    size_t w, h, c;
    std::function<bool(size_t, size_t)> dentro;
  };
  const std::vector<Caso> casos = {
      {"anel", 96, 96, 1, anel(48, 20, 40)},
      {"anel rgba", 40, 40, 4, anel(20, 9, 18)},
      {"vao que anda", 120, 30, 1, [](size_t x, size_t y) { return x < 10 + y || x >= 50 + 2 * y; }},
      {"vao que fecha", 90, 24, 1, [](size_t x, size_t y) { return y % 5 == 0 || x < 7 || x > 60; }},
      {"denso", 37, 20, 1, [](size_t, size_t) { return true; }},
      {"denso rgba", 13, 11, 4, [](size_t, size_t) { return true; }},
      {"linhas vazias", 64, 32, 1, [](size_t x, size_t y) { return y % 8 < 3 && (x < 5 || x > 50); }},
  };
  // Bytes at the ends of their range too: 255 under every tap sums to the
  // largest accumulator a window of weights can give, beside rows of 0.
  ImagemPil extremos = esparsa(67, 9, 1, 3, [](size_t x, size_t y) { return (x / 3 + y) % 4 != 0; });
  for (auto& b : extremos.bytes) b = b == 0 ? 0 : 255;
  for (const size_t altura : {size_t{2}, size_t{8}, size_t{17}, size_t{9 * 8}, size_t{9 * 8 + 3}})
    EXPECT_EQ(pil::reamostrar_vertical(extremos, altura), vertical_inteira(extremos, altura)) << altura;
  for (const auto& caso : casos) {
    const ImagemPil img = esparsa(caso.w, caso.h, caso.c, 7, caso.dentro);
    for (const size_t altura : {caso.h / 3, caso.h - 1, caso.h + 1, caso.h * 2, caso.h * 8 + 3})
      EXPECT_EQ(pil::reamostrar_vertical(img, altura), vertical_inteira(img, altura)) << caso.nome << " " << altura;
    // A mask's horizontal pass (enlarging: two taps, four outputs a step) is
    // the same plain sum along its rows.
    if (caso.c != 1) continue;
    const ImagemPil deitada = de(pil::transpor(img.bytes, img.largura, img.altura), img.altura, img.largura, 1);
    for (const size_t largura : {caso.w / 3, caso.w - 1, caso.w + 1, caso.w * 2, caso.w * 8 + 3, caso.w * 8}) {
      const ImagemPil v = vertical_inteira(deitada, largura);
      EXPECT_EQ(pil::reamostrar_horizontal(img, largura).bytes, pil::transpor(v.bytes, v.largura, v.altura))
          << caso.nome << " " << largura;
    }
  }
}

TEST(Girar, CasosExatos) {
  const ImagemPil q = aleatoria(5, 5, 4, 7);
  EXPECT_EQ(pil::girar(q, -90), pil::girar(q, 270));
  EXPECT_EQ(pil::girar(q, 360), q);
  EXPECT_EQ(pil::girar(q, 720), q);
  EXPECT_EQ(pil::girar(q, -360), q);
  EXPECT_EQ(pil::girar(pil::girar(pil::girar(pil::girar(q, 90), 90), 90), 90), q);
  EXPECT_EQ(pil::girar(pil::girar(q, 90), 270), q);
  EXPECT_EQ(pil::girar(pil::girar(q, 90), 90), pil::girar(q, 180));
  // 90 counter-clockwise: the top-right pixel goes to the top-left.
  const ImagemPil m = de({1, 2, 3, 4}, 2, 2, 1);
  EXPECT_EQ(pil::girar(m, 90).bytes, (std::vector<uint8_t>{2, 4, 1, 3}));
  EXPECT_EQ(pil::girar(m, 270).bytes, (std::vector<uint8_t>{3, 1, 4, 2}));
  // 180 reverses the pixels for any channel count and any shape.
  EXPECT_EQ(pil::girar(de({1, 2, 3, 4, 5, 6}, 3, 2, 1), 180).bytes, (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(pil::girar(de({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, 4), -180).bytes,
            (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
  EXPECT_TRUE(pil::girar(de({}, 0, 0, 4), 33).bytes.empty());
}

TEST(Girar, NaoQuadradoEAnguloQualquer) {
  // 4x2 by 90 resamples: same size, and the middle pixels come from the
  // image (premultiplied opaque pixels are unchanged).
  std::vector<uint8_t> b;
  for (int i = 0; i < 8; ++i) b.insert(b.end(), {static_cast<uint8_t>(i * 30), 100, 50, 255});
  const ImagemPil r = pil::girar(de(b, 4, 2, 4), 90);
  EXPECT_EQ(r.largura, 4u);
  EXPECT_EQ(r.altura, 2u);
  // Output columns 0 and 3 map outside the 4x2 source; columns 1..2 sample
  // source column x0 = 1.5 -> pixels around (1..2, 0..1).
  for (size_t y = 0; y < 2; ++y) {
    EXPECT_EQ(r.bytes[(y * 4 + 0) * 4 + 3], 0);
    EXPECT_EQ(r.bytes[(y * 4 + 3) * 4 + 3], 0);
    EXPECT_EQ(r.bytes[(y * 4 + 1) * 4 + 3], 255);
  }
  // A non-exact angle leaves the corners transparent.
  const ImagemPil opaca = de(std::vector<uint8_t>(20 * 20 * 4, 255), 20, 20, 4);
  const ImagemPil g = pil::girar(opaca, 30);
  for (size_t x : {size_t{0}, size_t{19}})
    for (size_t y : {size_t{0}, size_t{19}}) EXPECT_EQ(g.bytes[(y * 20 + x) * 4 + 3], 0) << x << "," << y;
  EXPECT_EQ(g.bytes[(10 * 20 + 10) * 4 + 3], 255);
  EXPECT_EQ(g.bytes[(10 * 20 + 10) * 4], 255);
}

TEST(Girar, PremultiplicaParaInterpolar) {
  // A transparent red pixel beside an opaque blue one: the interpolation
  // runs on premultiplied colour, so no red bleeds into the blend.
  std::vector<uint8_t> b;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (x < 4)
        b.insert(b.end(), {255, 0, 0, 0});
      else
        b.insert(b.end(), {0, 0, 255, 255});
  const ImagemPil g = pil::girar(de(b, 8, 8, 4), 10);
  for (size_t i = 0; i < 64; ++i) {
    const uint8_t* p = g.bytes.data() + i * 4;
    if (p[3] > 0) {
      EXPECT_EQ(p[0], 0) << i;
    }
  }
}

TEST(Colar, RegrasDeComposicao) {
  // Opaque source: a copy. Over a transparent destination: a copy.
  ImagemPil d = de({9, 9, 9, 200, 1, 2, 3, 0}, 2, 1, 4);
  pil::colar(d, de({50, 60, 70, 255, 80, 90, 100, 30}, 2, 1, 4), 0, 0);
  EXPECT_EQ(d.bytes, (std::vector<uint8_t>{50, 60, 70, 255, 80, 90, 100, 30}));
  // Transparent source: unchanged. Half over opaque: o = 127*255 + 128*255.
  ImagemPil e = de({0, 0, 0, 255, 10, 20, 30, 255}, 2, 1, 4);
  pil::colar(e, de({255, 255, 255, 128, 7, 7, 7, 0}, 2, 1, 4), 0, 0);
  // k1 = 128 * 8323200 / 65025 = 16384; t = 255 * 16384 + 16384 -> 128
  EXPECT_EQ(e.bytes, (std::vector<uint8_t>{128, 128, 128, 255, 10, 20, 30, 255}));
}

TEST(Colar, DeslocamentoNegativoRecorteECorte) {
  std::vector<uint8_t> fonte;
  for (uint8_t i = 0; i < 6; ++i) fonte.insert(fonte.end(), {i, i, i, 255});
  const ImagemPil s = de(fonte, 6, 1, 4);
  ImagemPil d = de(std::vector<uint8_t>(4 * 2 * 4, 0), 4, 2, 4);
  // x = -3 drops the three leftmost source columns.
  pil::colar(d, s, -3, 1);
  EXPECT_EQ(std::vector<uint8_t>(d.bytes.begin() + 16, d.bytes.end()),
            (std::vector<uint8_t>{3, 3, 3, 255, 4, 4, 4, 255, 5, 5, 5, 255, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + 16), std::vector<uint8_t>(16, 0));
  // A source box lands its top-left at (x, y); columns past the right edge
  // and rows outside are dropped.
  ImagemPil f = de(std::vector<uint8_t>(4 * 2 * 4, 0), 4, 2, 4);
  pil::colar(f, s, 2, 0, pil::Recorte{1, 0, 5, 1});
  EXPECT_EQ(std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + 16),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 255, 2, 2, 2, 255}));
  const ImagemPil antes = f;
  pil::colar(f, s, 0, 2);
  pil::colar(f, s, 0, -1);
  pil::colar(f, s, 4, 0);
  pil::colar(f, s, -6, 0);
  EXPECT_EQ(f, antes);
}

}  // namespace

namespace {

// The compositing rules exactly as stated, with integer division, for
// comparison with the vectorised code.
void compor_referencia(uint8_t* d, const uint8_t* s) {
  const uint32_t sa = s[3];
  if (sa == 0) return;
  if (sa == 255 || d[3] == 0) {
    std::copy_n(s, 4, d);
    return;
  }
  const uint32_t o = (255 - sa) * d[3] + sa * 255;
  const uint32_t k1 = sa * 8323200 / o, k2 = 32640 - k1;
  for (size_t c = 0; c < 3; ++c) {
    const uint32_t t = s[c] * k1 + d[c] * k2;
    d[c] = static_cast<uint8_t>((t + 16384 + ((t + 16384) >> 8)) >> 15);
  }
  d[3] = static_cast<uint8_t>((o + 128 + ((o + 128) >> 8)) >> 8);
}

// Copying a box of opaque pixels gives what blending it gives, with the
// same clipping at every edge of the destination and of the box.
TEST(Colar, CopiarIgualAColarOpaco) {
  ImagemPil fonte = aleatoria(7, 5, 4, 21);
  for (size_t i = 3; i < fonte.bytes.size(); i += 4) fonte.bytes[i] = 255;
  const ImagemPil fundo = aleatoria(9, 6, 4, 22);
  const std::optional<pil::Recorte> recortes[] = {std::nullopt, pil::Recorte{2, 1, 6, 4}, pil::Recorte{0, 4, 7, 5}};
  for (const auto& recorte : recortes)
    for (const auto& [x, y] : {std::pair{0, 0}, {-3, 2}, {4, -2}, {7, 4}, {-8, 0}, {9, 0}, {2, 6}}) {
      ImagemPil a = fundo, b = fundo;
      pil::colar(a, fonte, x, y, recorte);
      pil::copiar(b, fonte, x, y, recorte);
      EXPECT_EQ(a, b) << x << "," << y;
    }
}

TEST(Colar, TodosOsParesDeAlfa) {
  // One pixel per (source alpha, destination alpha) pair, colours varied.
  std::mt19937 g(9);
  std::vector<uint8_t> s(256 * 256 * 4), d(256 * 256 * 4);
  for (size_t sa = 0; sa < 256; ++sa)
    for (size_t da = 0; da < 256; ++da) {
      const size_t i = (sa * 256 + da) * 4;
      for (size_t c = 0; c < 3; ++c) {
        s[i + c] = static_cast<uint8_t>(g());
        d[i + c] = static_cast<uint8_t>(g());
      }
      s[i + 3] = static_cast<uint8_t>(sa);
      d[i + 3] = static_cast<uint8_t>(da);
    }
  std::vector<uint8_t> esperado = d;
  for (size_t i = 0; i < 256 * 256; ++i) compor_referencia(esperado.data() + i * 4, s.data() + i * 4);
  ImagemPil destino = de(d, 256, 256, 4);
  pil::colar(destino, de(s, 256, 256, 4), 0, 0);
  EXPECT_EQ(destino.bytes, esperado);
  // The same pixels in rows whose lengths leave every remainder of the
  // blocks and of the vector steps.
  for (const size_t w : {1, 3, 5, 7, 9, 13, 255, 257, 263}) {
    const size_t h = 256 * 256 / w;
    const size_t n = w * h * 4;
    ImagemPil outro = de(std::vector<uint8_t>(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n)), w, h, 4);
    pil::colar(outro, de(std::vector<uint8_t>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n)), w, h, 4), 0, 0);
    EXPECT_TRUE(std::equal(outro.bytes.begin(), outro.bytes.end(), esperado.begin())) << w;
  }
}

}  // namespace

namespace {

// Bytes of the bilinear rotation as first computed by a literal,
// unoptimised transcription of the rule, kept as FNV-1a digests so that
// later speed-ups cannot drift by a bit.
TEST(Girar, BytesDeReferencia) {
  const struct {
    double graus;
    uint64_t resumo;
  } casos[] = {
      {33.0, 10561520593776668778ull}, {-12.5, 13748195721006001157ull}, {90.0, 11522190219054050731ull},
      {270.0, 579330280296905691ull},  {1e-3, 11627924891538583813ull},  {179.9, 10083919226545535778ull},
  };
  for (const auto& c : casos) {
    std::mt19937 g(42);
    std::vector<uint8_t> b(13 * 7 * 4);
    for (auto& v : b) v = static_cast<uint8_t>(g());
    for (size_t i = 3; i < b.size(); i += 16) b[i] = 0;
    for (size_t i = 7; i < b.size(); i += 16) b[i] = 255;
    const ImagemPil r = pil::girar(de(b, 13, 7, 4), c.graus);
    uint64_t h = 1469598103934665603ull;
    for (uint8_t v : r.bytes) h = (h ^ v) * 1099511628211ull;
    EXPECT_EQ(h, c.resumo) << c.graus;
  }
}

}  // namespace
