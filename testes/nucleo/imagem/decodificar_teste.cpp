#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "nucleo/imagem/decodificar.h"
#include "testes/apoio/imagens.h"

namespace {

using apoio::Bytes;

std::optional<ImagemRgba> decodificar(const Bytes& b, uint64_t orcamento = imagem::pixels_maximos) {
  return imagem::decodificar(b, orcamento);
}

TEST(Decodificar, PngGuardaCadaCanalComAlfa) {
  const ImagemRgba original = apoio::padrao(7, 5);
  auto img = decodificar(apoio::png(original));
  ASSERT_TRUE(img);
  EXPECT_EQ(*img, original);
}

TEST(Decodificar, WebpSemPerdasGuardaCadaCanalComAlfa) {
  const ImagemRgba original = apoio::padrao(9, 4, 7);
  auto img = decodificar(apoio::webp(original));
  ASSERT_TRUE(img);
  EXPECT_EQ(*img, original);
}

TEST(Decodificar, JpegTemAlfa255ECoresProximas) {
  // Alpha in the source is dropped by the encoder; the decoded alpha is opaque.
  ImagemRgba original = apoio::lisa(16, 8, 200, 40, 90, 17);
  auto img = decodificar(apoio::jpeg(original));
  ASSERT_TRUE(img);
  ASSERT_EQ(img->largura, 16u);
  ASSERT_EQ(img->altura, 8u);
  for (size_t i = 0; i < img->pixels.size(); i += 4) {
    EXPECT_NEAR(img->pixels[i + 0], 200, 3);
    EXPECT_NEAR(img->pixels[i + 1], 40, 3);
    EXPECT_NEAR(img->pixels[i + 2], 90, 3);
    ASSERT_EQ(img->pixels[i + 3], 255);
  }
}

TEST(Decodificar, JpegCmykViraRgb) {
  // Inverted inks as editors store them: full ink values are white.
  std::vector<uint8_t> cmyk;
  for (int i = 0; i < 64; ++i) cmyk.insert(cmyk.end(), {255, 0, 255, 255});
  tjhandle tj = tjInitCompress();
  unsigned char* saida = nullptr;
  unsigned long tamanho = 0;
  ASSERT_EQ(tjCompress2(tj, cmyk.data(), 8, 32, 8, TJPF_CMYK, &saida, &tamanho, TJSAMP_444, 95, 0), 0);
  Bytes b(saida, saida + tamanho);
  tjFree(saida);
  tjDestroy(tj);
  auto img = decodificar(b);
  ASSERT_TRUE(img);
  EXPECT_NEAR(img->pixels[0], 255, 3);
  EXPECT_NEAR(img->pixels[1], 0, 3);
  EXPECT_NEAR(img->pixels[2], 255, 3);
  EXPECT_EQ(img->pixels[3], 255);
}

TEST(Decodificar, GifPrimeiroQuadroComTransparenciaEEntrelacado) {
  for (bool entrelacado : {false, true}) {
    SCOPED_TRACE(entrelacado);
    apoio::Gif d;
    d.largura = 5;
    d.altura = 11;
    d.paleta = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
    d.transparente = 2;
    d.entrelacado = entrelacado;
    auto indice = [](uint32_t x, uint32_t y) { return (x + y) % 3; };
    auto img = decodificar(apoio::gif(d, indice));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->largura, 5u);
    ASSERT_EQ(img->altura, 11u);
    for (uint32_t y = 0; y < 11; ++y)
      for (uint32_t x = 0; x < 5; ++x) {
        const uint8_t* p = &img->pixels[(y * 5 + x) * 4];
        const auto& c = d.paleta[indice(x, y)];
        ASSERT_EQ(p[0], c.Red) << x << "," << y;
        ASSERT_EQ(p[1], c.Green);
        ASSERT_EQ(p[2], c.Blue);
        ASSERT_EQ(p[3], indice(x, y) == 2 ? 0 : 255);
      }
  }
}

TEST(Decodificar, GifAnimadoDaOPrimeiroQuadro) {
  apoio::Gif d;
  d.largura = 3;
  d.altura = 2;
  Bytes um = apoio::gif(d, [](uint32_t, uint32_t) { return 1; });
  // A second frame of palette entry 0, spliced before the trailer.
  Bytes dois = apoio::gif(d, [](uint32_t, uint32_t) { return 0; });
  const size_t descritor = 6 + 7 + 6;  // header, screen, two-entry palette
  Bytes animado(um.begin(), um.end() - 1);
  animado.insert(animado.end(), dois.begin() + descritor, dois.end());
  auto img = decodificar(animado);
  ASSERT_TRUE(img);
  EXPECT_EQ(*img, apoio::lisa(3, 2, 255, 255, 255));
}

struct Formato {
  const char* nome;
  std::function<Bytes(uint32_t largura, uint32_t altura)> fazer;
};

const Formato formatos_largos[] = {
    {"png", [](uint32_t w, uint32_t h) { return apoio::png(apoio::padrao(w, h)); }},
    {"jpeg", [](uint32_t w, uint32_t h) { return apoio::jpeg(apoio::padrao(w, h), 50); }},
    {"gif",
     [](uint32_t w, uint32_t h) {
       apoio::Gif d;
       d.largura = w, d.altura = h;
       return apoio::gif(d, [](uint32_t x, uint32_t) { return x & 1; });
     }},
};

TEST(Decodificar, LadoMaximo16384NosDoisSentidos) {
  for (const Formato& f : formatos_largos) {
    SCOPED_TRACE(f.nome);
    for (auto [w, h, aceita] :
         {std::tuple{16384u, 1u, true}, {1u, 16384u, true}, {16385u, 1u, false}, {1u, 16385u, false}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      auto img = decodificar(f.fazer(w, h));
      ASSERT_EQ(img.has_value(), aceita);
      if (aceita) {
        EXPECT_EQ(img->largura, w);
        EXPECT_EQ(img->altura, h);
        EXPECT_EQ(img->pixels.size(), size_t(w) * h * 4);
      }
    }
  }
}

TEST(Decodificar, LadoZeroNaoDecodifica) {
  // Valid files with one side patched to 0 after the header was written.
  apoio::Gif d;
  d.largura = 4, d.altura = 4;
  Bytes g = apoio::gif(d, [](uint32_t, uint32_t) { return 1; });
  ASSERT_EQ(g[19], 0x2c);  // image descriptor after header, screen and palette
  g[19 + 5] = g[19 + 6] = 0;
  EXPECT_FALSE(decodificar(g));

  Bytes j = apoio::jpeg(apoio::padrao(8, 8));
  size_t sof = 2;
  while (sof + 9 < j.size() && !(j[sof] == 0xff && j[sof + 1] == 0xc0)) ++sof;
  ASSERT_LT(sof + 9, j.size());
  j[sof + 7] = j[sof + 8] = 0;
  EXPECT_FALSE(decodificar(j));
}

TEST(Decodificar, LimiteDe64MegapixelsAntesDeAlocar) {
  // 16384 x 4096 is exactly the limit; one more row is refused.
  apoio::Gif d;
  d.largura = 16384;
  auto zero = [](uint32_t, uint32_t) { return 0; };
  d.altura = 4096;
  auto img = decodificar(apoio::gif(d, zero));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixels.size(), size_t(16384) * 4096 * 4);
  img.reset();
  d.altura = 4097;
  EXPECT_FALSE(decodificar(apoio::gif(d, zero)));
}

// Past a caller's budget: a JPEG comes at the largest reduced size within
// it, any other format not at all.
TEST(Decodificar, OrcamentoDePixels) {
  const auto jpg = apoio::jpeg(apoio::padrao(1200, 800));
  struct Caso {
    uint64_t orcamento;
    uint32_t largura, altura;  // 0: refused
  };
  const Caso casos[] = {
      {1200 * 800, 1200, 800},      // whole
      {1200 * 800 - 1, 1050, 700},  // 7/8
      {600 * 400, 600, 400},        // 1/2
      {150 * 100, 150, 100},        // 1/8, the smallest the decoder has
      {150 * 100 - 1, 0, 0},
  };
  for (const auto& c : casos) {
    const auto img = decodificar(jpg, c.orcamento);
    EXPECT_EQ(img.has_value(), c.largura != 0) << c.orcamento;
    if (!img) continue;
    EXPECT_EQ(img->largura, c.largura) << c.orcamento;
    EXPECT_EQ(img->altura, c.altura) << c.orcamento;
  }
  const auto png = apoio::png(apoio::padrao(1200, 800));
  EXPECT_TRUE(decodificar(png, 1200 * 800));
  EXPECT_FALSE(decodificar(png, 1200 * 800 - 1));
}

TEST(Decodificar, BytesQueNaoSaoImagem) {
  const Bytes casos[] = {
      {},
      {0x89, 'P', 'N', 'G'},
      {0xff, 0xd8, 0xff},
      {'G', 'I', 'F', '8', '9', 'a'},
      {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'},
      {'B', 'M', 0, 0, 0, 0},
      {'<', 's', 'v', 'g', '>'},
  };
  for (const Bytes& b : casos) EXPECT_FALSE(decodificar(b)) << b.size();
}

}  // namespace

namespace {

// The process's resident memory, in KiB, as /proc says it: its peak
// ("VmHWM", reset by writing 5 to clear_refs) or now ("VmRSS").
std::optional<long> memoria_kib(const std::string& campo) {
  std::ifstream f("/proc/self/status");
  for (std::string linha; std::getline(f, linha);)
    if (linha.starts_with(campo + ":")) return std::stol(linha.substr(campo.size() + 1));
  return std::nullopt;
}

bool zerar_pico() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

}  // namespace

// A header claiming 16384 x 4096 with nothing behind it is refused from the
// header alone, in every format: the probe that lets a reader stop after the
// first bytes says so, and the decoder allocates nothing for it.
TEST(Decodificar, CabecalhoEnormeRecusadoAntesDeAlocar) {
  for (const char* formato : {"png", "jpeg", "webp", "gif"}) {
    SCOPED_TRACE(formato);
    const Bytes b = apoio::cabecalho_enorme(formato, 16384, 4096);
    EXPECT_FALSE(imagem::pode_decodificar(b, b.size(), imagem::pixels_capa));
    // Only the signature: the header is not among the bytes yet.
    EXPECT_TRUE(imagem::pode_decodificar(std::span(b).first(8), b.size(), imagem::pixels_capa));
    const bool medir = zerar_pico();
    const auto antes = memoria_kib("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(decodificar(b, imagem::pixels_capa));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    const auto pico = memoria_kib("VmHWM");
    if (medir && antes && pico) {
      EXPECT_LT(*pico - *antes, 8 * 1024) << "KiB allocated for a refused picture";
    }
  }
  // The same size with its data behind it is a picture: a JPEG of it is
  // decoded at a reduced size within the budget.
  const auto jpg = apoio::jpeg(apoio::padrao(4096, 1024), 30);
  EXPECT_TRUE(imagem::pode_decodificar(jpg, jpg.size(), 1024 * 256));
  const auto reduzida = decodificar(jpg, 1024 * 256);
  ASSERT_TRUE(reduzida);
  EXPECT_EQ(reduzida->largura, 1024u);
}

// Pictures within the budget pass the probe, from their first bytes alone
// as from the whole file; past the budget they do not.
TEST(Decodificar, SondaDoCabecalhoConcordaComODecodificador) {
  const auto im = apoio::padrao(64, 48);
  apoio::Gif g;
  g.largura = 64, g.altura = 48;
  const struct {
    const char* nome;
    Bytes b;
  } casos[] = {
      {"png", apoio::png(im)},
      {"jpeg", apoio::jpeg(im)},
      {"webp", apoio::webp(im)},
      {"gif", apoio::gif(g, [](uint32_t x, uint32_t) { return x & 1; })},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(decodificar(c.b, 64 * 48));
    EXPECT_TRUE(imagem::pode_decodificar(c.b, c.b.size(), 64 * 48));
    EXPECT_TRUE(imagem::pode_decodificar(std::span(c.b).first(std::min<size_t>(c.b.size(), 100)), c.b.size(), 64 * 48));
    EXPECT_EQ(imagem::pode_decodificar(c.b, c.b.size(), 64 * 48 - 1), std::string(c.nome) == "jpeg")
        << "past the budget only a JPEG may still decode, smaller";
  }
}
