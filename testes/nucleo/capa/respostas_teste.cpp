/*
 * Checks the two cover replies built from one media state: the JPEG from get_capa and the palette
 * image from get_capa_display. com_capa pairs image bytes with an id, the reply comes back as
 * JSON, and bytes_de undoes its base64 so the tests can look at pixels, palette or indices. The
 * display tests share a fixture whose cache lives across the requests of one test, so the order of
 * those requests matters there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "nucleo/capa/respostas.h"
#include "nucleo/comum/base64.h"
#include "nucleo/comum/ids.h"
#include "nucleo/imagem/decodificar.h"
#include "nucleo/json/escrita.h"
#include "plataforma/simulada/maquina.h"
#include "testes/apoio/imagens.h"

namespace {

// The id is not derived from the bytes, so a test can send other bytes under an id already used.
midia::EstadoMidia com_capa(const std::vector<uint8_t>& bytes, uint64_t id) {
  midia::EstadoMidia e;
  e.app = "spotify.exe";
  e.capa = std::make_shared<const std::vector<uint8_t>>(bytes);
  e.capa_id = id;
  return e;
}

std::vector<uint8_t> bytes_de(const json::Valor& v, const char* chave) {
  return base64::decodificar(v.at(chave).get<std::string>()).value();
}

TEST(GetCapa, TamanhoParaOCelular) {
  struct Caso {
    uint32_t w, h, nw, nh;
  };
  // The longer side is limited to 360 and the other follows in proportion: 200 * 360 / 361 = 199.4
  // becomes 199. It stays at least 1, where 1 * 360 / 1000 would come to 0. Smaller covers are not
  // enlarged.
  for (const Caso& c : {Caso{360, 200, 360, 200},
                        {361, 200, 360, 199},
                        {1000, 1, 360, 1},
                        {200, 1000, 72, 360},
                        {100, 100, 100, 100},
                        {400, 400, 360, 360}}) {
    const auto r = capa::get_capa(com_capa(apoio::png(apoio::padrao(c.w, c.h)), 77));
    EXPECT_EQ(r.at("capa_id"), 77);
    auto jpeg = imagem::decodificar(bytes_de(r, "jpg"));
    ASSERT_TRUE(jpeg) << c.w << "x" << c.h;
    EXPECT_EQ(jpeg->largura, c.nw) << c.w << "x" << c.h;
    EXPECT_EQ(jpeg->altura, c.nh) << c.w << "x" << c.h;
  }
}

TEST(GetCapa, CoresSemAlfaNoJpeg) {
  // Transparent pixels keep their colour: the alpha is dropped, not blended.
  const auto r = capa::get_capa(com_capa(apoio::png(apoio::lisa(32, 32, 200, 30, 60, 0)), 5));
  auto jpeg = imagem::decodificar(bytes_de(r, "jpg"));
  ASSERT_TRUE(jpeg);
  // JPEG is lossy, so each channel may be off by up to 4.
  EXPECT_NEAR(jpeg->pixels[0], 200, 4);
  EXPECT_NEAR(jpeg->pixels[1], 30, 4);
  EXPECT_NEAR(jpeg->pixels[2], 60, 4);
}

TEST(GetCapa, SemCapaOuIlegivel) {
  const std::string nada = R"({"capa_id":0,"jpg":""})";
  EXPECT_EQ(json::compacto(capa::get_capa(std::nullopt)), nada);
  midia::EstadoMidia sem;
  sem.app = "x";
  EXPECT_EQ(json::compacto(capa::get_capa(sem)), nada);
  EXPECT_EQ(json::compacto(capa::get_capa(com_capa({1, 2, 3}, 9))), nada);
}

struct CapaDisplay : testing::Test {
  // Declared before maquina, which is built from it; the random suffix keeps test processes
  // running side by side out of each other's directory.
  std::filesystem::path raiz = std::filesystem::temp_directory_path() / ("pravex-teste-" + ids::hex_aleatorio(6));
  plataforma::simulada::Maquina maquina{raiz};
  plataforma::Sistema sistema;
  std::optional<capa::CapaDisplay> cache;
  CapaDisplay() {
    // EXPECT, because ASSERT returns from the function and can't be used in a constructor.
    EXPECT_TRUE(maquina.carregar(plataforma::simulada::Maquina::descricao_padrao()));
    sistema = maquina.sistema();
  }
  ~CapaDisplay() override { std::filesystem::remove_all(raiz); }
  json::Valor pedir(const std::optional<midia::EstadoMidia>& e) { return capa::get_capa_display(sistema, e, cache); }
  // A log that can't be read counts as zero lines. Stepping i past each match keeps find from
  // returning the same one again.
  size_t linhas_no_registro() {
    auto texto = sistema.arquivos->ler("C:\\Users\\usuario\\AppData\\Roaming\\PRAVEX\\erros.log");
    if (!texto) return 0;
    size_t n = 0, i = 0;
    while ((i = texto->find("capa do display: não consegui preparar a imagem\n", i)) != std::string::npos) ++n, ++i;
    return n;
  }
};

TEST_F(CapaDisplay, UmaCorSoPaletaDeUmaEntradaEIndicesZero) {
  struct Caso {
    uint8_t r, g, b;
    std::vector<uint8_t> dois_primeiros;
  };
  // Colours are 16 bits, 5-6-5, high byte first: 8, 4, 8 gives 1 in each field, so 0x0800 + 0x0020
  // + 0x0001 = 0x0821.
  for (const Caso& c : {Caso{255, 255, 255, {0xFF, 0xFF}}, {255, 0, 0, {0xF8, 0x00}}, {8, 4, 8, {0x08, 0x21}}}) {
    // The cases share id 31, so a kept cache would answer the second colour with the first.
    cache.reset();
    const auto r = pedir(com_capa(apoio::png(apoio::lisa(120, 80, c.r, c.g, c.b, 90)), 31));
    EXPECT_EQ(r.at("capa_id"), 31);
    EXPECT_EQ(r.at("w"), 100);
    EXPECT_EQ(r.at("h"), 100);
    EXPECT_EQ(r.size(), 5u);
    // Base64 turns each 3 bytes into 4 characters, padded: 64 entries of 2 bytes are 128 bytes, 43
    // groups, 172 characters; 100 x 100 indices of one byte are 10000 bytes, 3334 groups, 13336
    // characters.
    EXPECT_EQ(r.at("pal").get<std::string>().size(), 172u);
    EXPECT_EQ(r.at("d").get<std::string>().size(), 13336u);
    auto pal = bytes_de(r, "pal");
    ASSERT_EQ(pal.size(), 128u);
    EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 2), c.dois_primeiros);
    EXPECT_EQ(std::vector<uint8_t>(pal.begin() + 2, pal.end()), std::vector<uint8_t>(126, 0));
    EXPECT_EQ(bytes_de(r, "d"), std::vector<uint8_t>(10000, 0));
  }
}

TEST_F(CapaDisplay, RecorteQuadradoNoMeio) {
  // 300 x 100: red, green in the middle third, blue; only green remains.
  ImagemRgba img = apoio::lisa(300, 100, 255, 0, 0);
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 100; x < 300; ++x) {
      uint8_t* p = &img.pixels[(y * 300 + x) * 4];
      p[0] = 0;
      p[1] = x < 200 ? 255 : 0;
      p[2] = x < 200 ? 0 : 255;
    }
  const auto r = pedir(com_capa(apoio::png(img), 3));
  auto pal = bytes_de(r, "pal");
  // Pure green is 0x07E0. The second entry being zero shows that no red or blue from the sides
  // came into the palette.
  EXPECT_EQ(pal[0], 0x07);
  EXPECT_EQ(pal[1], 0xE0);
  EXPECT_EQ(pal[2], 0);
  EXPECT_EQ(pal[3], 0);
}

TEST_F(CapaDisplay, MuitasCoresUsamAs64EntradasEIndicesValidos) {
  const auto r = pedir(com_capa(apoio::png(apoio::padrao(150, 150, 4)), 11));
  const auto d = bytes_de(r, "d");
  ASSERT_EQ(d.size(), 10000u);
  EXPECT_LT(*std::max_element(d.begin(), d.end()), 64);
  EXPECT_GT(std::set<uint8_t>(d.begin(), d.end()).size(), 32u);
}

// A cover whose header claims 16384 x 4096 with nothing behind it is no
// cover for either reply, answered at once.
TEST_F(CapaDisplay, CabecalhoEnormeNaoEhCapaERespondeLogo) {
  for (const char* formato : {"png", "jpeg", "webp", "gif"}) {
    SCOPED_TRACE(formato);
    const auto e = com_capa(apoio::cabecalho_enorme(formato, 16384, 4096), 5);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(json::compacto(capa::get_capa(e)), R"({"capa_id":0,"jpg":""})");
    EXPECT_EQ(json::compacto(pedir(e)), R"({"capa_id":0})");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  }
}

TEST_F(CapaDisplay, CacheDecodificaUmaVezEFalhaGuardaOAnterior) {
  const auto png = apoio::png(apoio::padrao(50, 70, 9));
  const auto primeira = pedir(com_capa(png, 41));
  // Same id, bytes no decoder reads: answered from the cache.
  EXPECT_EQ(pedir(com_capa({0, 1, 2}, 41)), primeira);
  EXPECT_EQ(linhas_no_registro(), 0u);
  // A new cover that cannot be decoded: {capa_id: 0}, one log line, cache kept.
  EXPECT_EQ(json::compacto(pedir(com_capa({0, 1, 2}, 43))), R"({"capa_id":0})");
  EXPECT_EQ(linhas_no_registro(), 1u);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->capa_id, 41u);
  EXPECT_EQ(pedir(com_capa({}, 41)), primeira);
  // No snapshot or no cover: nothing, without touching the cache or the log.
  EXPECT_EQ(json::compacto(pedir(std::nullopt)), R"({"capa_id":0})");
  midia::EstadoMidia sem;
  sem.app = "x";
  EXPECT_EQ(json::compacto(pedir(sem)), R"({"capa_id":0})");
  EXPECT_EQ(linhas_no_registro(), 1u);
  EXPECT_EQ(cache->capa_id, 41u);
}

}  // namespace
