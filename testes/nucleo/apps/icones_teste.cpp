/*
 * Checks how an executable's icon is extracted and scaled, and how an image is encoded as PNG. The
 * fixture writes three small executables to the simulated disk and registers a different icon
 * resource for each; the icon tests pass their path and a scaling filter to `icone_exe` and look
 * at the pixels and at the sizes requested. The PNG test needs no machine and decodes the result
 * with libpng.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "nucleo/apps/icones.h"
#include "nucleo/comum/ids.h"
#include "plataforma/simulada/maquina.h"

namespace {

using plataforma::simulada::Maquina;

// Pixels are four bytes each in R, G, B, A order, so the default 16 by 16 square holds 1024 bytes.
ImagemRgba quadrado(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t n = 16) {
  ImagemRgba im;
  im.largura = im.altura = n;
  for (uint32_t i = 0; i < n * n; ++i) im.pixels.insert(im.pixels.end(), {r, g, b, a});
  return im;
}

// Nearest neighbour, enough to see what was handed to the filter.
ImagemRgba vizinho(const ImagemRgba& im, uint32_t l, uint32_t a) {
  ImagemRgba r;
  r.largura = l;
  r.altura = a;
  for (uint32_t y = 0; y < a; ++y)
    for (uint32_t x = 0; x < l; ++x) {
      // Multiplying before the integer division keeps the index in range and spread over the
      // source: going from 256 to 24 columns, x = 23 reads column 23 * 256 / 24 = 245. Dividing
      // first would give 0 for every x.
      const auto* p = &im.pixels[((y * im.altura / a) * im.largura + x * im.largura / l) * 4];
      r.pixels.insert(r.pixels.end(), p, p + 4);
    }
  return r;
}

class Icones : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-icone-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<Maquina>(raiz_);
    s_ = maquina_->sistema();
    for (const char* c : {"C:\\a\\alfa.exe", "C:\\a\\velho.exe", "C:\\a\\semicone.exe"})
      ASSERT_TRUE(s_.arquivos->criar_pastas("C:\\a") && s_.arquivos->escrever(c, "MZ"));
    plataforma::simulada::ExecutavelSimulado alfa;
    alfa.icone = quadrado(200, 100, 50, 128);
    maquina_->recursos().definir("C:\\a\\alfa.exe", alfa);
    plataforma::simulada::ExecutavelSimulado velho;
    velho.icone = quadrado(10, 20, 30, 255);
    // This icon is flagged as having no alpha, the case whose result must come out opaque.
    velho.alfa = false;
    maquina_->recursos().definir("C:\\a\\velho.exe", velho);
    // The file exists and has a resource entry, but no icon in it.
    maquina_->recursos().definir("C:\\a\\semicone.exe", {});
  }
  void TearDown() override { std::filesystem::remove_all(raiz_); }
  std::filesystem::path raiz_;
  std::unique_ptr<Maquina> maquina_;
  plataforma::Sistema s_;
};

TEST_F(Icones, ExtraiA256EReduz) {
  auto im = apps::icone_exe(s_, "C:\\a\\alfa.exe", 24, vizinho);
  ASSERT_TRUE(im);
  EXPECT_EQ(im->largura, 24u);
  EXPECT_EQ(im->pixels.size(), 24u * 24 * 4);
  // Comparing the whole vector shows that there was a single extraction, at 256 although 24 was
  // asked for.
  EXPECT_EQ(maquina_->recursos().extracoes(), std::vector<uint32_t>{256});
  // Premultiplied for the filter and back: straight alpha survives within
  // a rounding step.
  EXPECT_NEAR(im->pixels[0], 200, 1);
  // With 8-bit rounding, 200 at alpha 128 becomes 200 * 128 / 255 = 100, and going back 100 * 255
  // / 128 = 199, hence the tolerance of 1.
  EXPECT_NEAR(im->pixels[1], 100, 1);
  EXPECT_NEAR(im->pixels[2], 50, 1);
  EXPECT_EQ(im->pixels[3], 128);
  // Above 256 the requested size itself is extracted, so the result is already 300 wide and no
  // filter is given.
  auto grande = apps::icone_exe(s_, "C:\\a\\alfa.exe", 300, nullptr);
  ASSERT_TRUE(grande);
  EXPECT_EQ(grande->largura, 300u);
  EXPECT_EQ(maquina_->recursos().extracoes().back(), 300u);
}

TEST_F(Icones, SemAlfaFicaOpacoNoFundoEscuro) {
  auto im = apps::icone_exe(s_, "C:\\a\\velho.exe", 256, vizinho);
  ASSERT_TRUE(im);
  // Assertions stop at the first wrong pixel instead of reporting up to 65536 of them.
  for (std::size_t i = 0; i < im->pixels.size(); i += 4) {
    ASSERT_EQ(im->pixels[i + 3], 255);
    ASSERT_EQ(im->pixels[i], 10);
    ASSERT_EQ(im->pixels[i + 2], 30);
  }
  // No icon, no file and an empty path all give an empty result.
  EXPECT_FALSE(apps::icone_exe(s_, "C:\\a\\semicone.exe", 32, vizinho));
  EXPECT_FALSE(apps::icone_exe(s_, "C:\\a\\naoexiste.exe", 32, vizinho));
  EXPECT_FALSE(apps::icone_exe(s_, "", 32, vizinho));
}

TEST(Png, CodificaEVolta) {
  ImagemRgba im;
  im.largura = 3;
  im.altura = 2;
  // The low alphas catch premultiplication: 1 at alpha 4 would round to 0 and not survive the
  // exact comparison below.
  im.pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  auto png = apps::codificar_png(im);
  ASSERT_TRUE(png);
  EXPECT_EQ(std::vector<uint8_t>(png->begin(), png->begin() + 8),
            (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  png_image leitura{};
  // libpng refuses the structure unless the version is set before reading starts.
  leitura.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&leitura, png->data(), png->size()));
  // Reading the header fills in the file's own format, so the wanted one is set afterwards and
  // before the buffer is sized from it: 3 * 2 * 4 = 24 bytes.
  leitura.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(leitura));
  ASSERT_TRUE(png_image_finish_read(&leitura, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(leitura.width, 3u);
  EXPECT_EQ(leitura.height, 2u);
  EXPECT_EQ(pixels, im.pixels);
  EXPECT_FALSE(apps::codificar_png(ImagemRgba{}));
}

}  // namespace
