/*
 * Checks the View's drawing primitives byte by byte on tiny pictures, from coverage masks through
 * blending, clipping and cropping to the published layer, then the hit test on panel targets and
 * the reading of settings. Most expected values are worked out by hand. The tests share no state,
 * only the helpers that fill a picture and read a pixel. Results do build on each other: the disc
 * mask bytes 97, 234 and 255 proved for the rounded rectangle are the ones the circle test scales
 * by its alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "nucleo/modo_view/desenho.h"

namespace {

using modo_view::AlvoPainel;

// Fills the picture with one colour. The alpha is a parameter despite the name: tests pass values
// such as 77 or 9 so that a function which overwrites alpha is noticed.
ImagemPil opaca(size_t w, size_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  ImagemPil im{std::vector<uint8_t>(w * h * 4), w, h, 4};
  for (size_t i = 0; i < w * h; ++i) {
    im.bytes[i * 4] = r;
    im.bytes[i * 4 + 1] = g;
    im.bytes[i * 4 + 2] = b;
    im.bytes[i * 4 + 3] = a;
  }
  return im;
}

// Reads four bytes with no bounds check, so x and y must lie inside the picture.
std::array<uint8_t, 4> px(const ImagemPil& im, size_t x, size_t y) {
  const uint8_t* p = im.bytes.data() + (y * im.largura + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(RetanguloArredondado, RaioZeroERecuo) {
  EXPECT_TRUE(modo_view::retangulo_arredondado(0, 5, 1, 0).empty());
  EXPECT_TRUE(modo_view::retangulo_arredondado(5, 0, 1, 0).empty());
  for (uint8_t b : modo_view::retangulo_arredondado(4, 3, 0, 0)) EXPECT_EQ(b, 255);
  // An inset of 1 clears a one-pixel frame, leaving 2x2 full bytes in the middle of the 4x4 mask.
  const auto m = modo_view::retangulo_arredondado(4, 4, 0, 1);
  const std::vector<uint8_t> esperado = {0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0};
  EXPECT_EQ(m, esperado);
}

// For 10x6 the shorter side sets the limit: 6 / 2 = 3, so radius 50 must match radius 3.
TEST(RetanguloArredondado, RaioLimitadoENegativo) {
  // A radius past half the side is half the side; a negative one is 0; one
  // that is not a number draws the plain rectangle.
  EXPECT_EQ(modo_view::retangulo_arredondado(10, 6, 50, 0), modo_view::retangulo_arredondado(10, 6, 3, 0));
  EXPECT_EQ(modo_view::retangulo_arredondado(10, 6, -4, 0), modo_view::retangulo_arredondado(10, 6, 0, 0));
  EXPECT_EQ(modo_view::retangulo_arredondado(10, 6, std::nan(""), 0), modo_view::retangulo_arredondado(10, 6, 0, 0));
}

TEST(RetanguloArredondado, DiscoDeLado4) {
  // Radius-2 disc centred at (2, 2). Pixel centre (0.5, 0.5): distance
  // hypot(1.5, 1.5) - 2 = 0.1213, coverage 0.3787 * 255 = 96.57 -> 97;
  // (1.5, 0.5): hypot(0.5, 1.5) - 2 = -0.4189, 0.9189 * 255 = 234.3 -> 234.
  const auto m = modo_view::retangulo_arredondado(4, 4, 2, 0);
  // Symmetry gives four corners of 97 and eight edge bytes of 234. The inner four are at
  // hypot(0.5, 0.5) - 2 = -1.29, where coverage is capped at 1 and gives 255.
  const std::vector<uint8_t> esperado = {97, 234, 234, 97, 234, 255, 255, 234, 234, 255, 255, 234, 97, 234, 234, 97};
  EXPECT_EQ(m, esperado);
}

TEST(PintarMascara, MisturaRecorteEAlfa) {
  ImagemPil im = opaca(3, 2, 10, 20, 30, 77);
  const std::vector<uint8_t> mascara = {255, 0, 128, 1};
  // Colour 0xBBGGRR = (200, 100, 50); mask 2x2 at (2, -1): only its bottom
  // row's left byte (128) falls on pixel (2, 0), its right byte is outside.
  modo_view::pintar_mascara(im, mascara, 2, 2, 2, -1, 0x3264C8);
  // t = 200*128 + 10*127 = 26870 -> (26870 + 105 + 128) >> 8 = 105
  EXPECT_EQ(px(im, 2, 0), (std::array<uint8_t, 4>{105, 60, 40, 77}));
  // Neighbours to the left and below lie outside the clipped mask and must keep their bytes.
  EXPECT_EQ(px(im, 1, 0), (std::array<uint8_t, 4>{10, 20, 30, 77}));
  EXPECT_EQ(px(im, 2, 1), (std::array<uint8_t, 4>{10, 20, 30, 77}));
  // Full coverage gives exactly the colour; zero leaves the pixel.
  modo_view::pintar_mascara(im, mascara, 2, 2, 0, 0, 0x3264C8);
  EXPECT_EQ(px(im, 0, 0), (std::array<uint8_t, 4>{200, 100, 50, 77}));
  EXPECT_EQ(px(im, 1, 0), (std::array<uint8_t, 4>{10, 20, 30, 77}));
  // Wholly outside, far away: nothing changes, nothing fails.
  const ImagemPil antes = im;
  // Offsets -2 and 3 are the nearest misses: a mask 2 wide ends at column -1, or starts just past
  // the picture's width of 3. The extreme offsets after them catch clipping that adds or negates a
  // position and overflows 64 bits.
  modo_view::pintar_mascara(im, mascara, 2, 2, -2, 0, 0xFFFFFF);
  modo_view::pintar_mascara(im, mascara, 2, 2, 3, 0, 0xFFFFFF);
  modo_view::pintar_mascara(im, mascara, 2, 2, std::numeric_limits<int64_t>::min(), 0, 0xFFFFFF);
  modo_view::pintar_mascara(im, mascara, 2, 2, 0, std::numeric_limits<int64_t>::max(), 0xFFFFFF);
  EXPECT_EQ(im, antes);
}

TEST(ColarImagem, MisturaComAOrigemIgnorandoSeuAlfa) {
  ImagemPil im = opaca(2, 1, 0, 0, 0);
  // Source alpha is 0, so if it took part in the blend nothing would be painted.
  const ImagemPil origem = opaca(2, 1, 255, 128, 2, 0);
  // The 255 falls on column -1 and is clipped. Were the mask not shifted along with the source,
  // column 0 would come out as the full source colour.
  const std::vector<uint8_t> mascara = {255, 128};
  modo_view::colar_imagem(im, origem, mascara, -1, 0);
  // Only the source's right pixel lands, at column 0, with coverage 128.
  EXPECT_EQ(px(im, 0, 0), (std::array<uint8_t, 4>{128, 64, 1, 255}));
  EXPECT_EQ(px(im, 1, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

TEST(PintarMascara, LinhasLongasComBlocosVazios) {
  // Rows longer than the blocks the blend works in, placed off their
  // boundaries, with a whole empty block and weights of 0, 1, 254 and 255
  // among the others: every byte as the per-pixel rule gives it, alpha kept.
  const size_t w = 150, h = 2, mw = 140, x = 5;
  ImagemPil im{std::vector<uint8_t>(w * h * 4), w, h, 4}, origem{std::vector<uint8_t>(mw * h * 4), mw, h, 4};
  // The multiplier is odd, so the bytes run through all 256 values before repeating, and alpha
  // varies as well.
  for (size_t i = 0; i < im.bytes.size(); ++i) im.bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (size_t i = 0; i < origem.bytes.size(); ++i) origem.bytes[i] = static_cast<uint8_t>(i * 53 + 7);
  std::vector<uint8_t> mascara(mw * h);
  for (size_t i = 0; i < mascara.size(); ++i) {
    const size_t c = i % mw;
    const uint8_t pesos[] = {0, 1, 254, 255, 128, 77};
    // Columns 30 to 99 are empty in both rows. Elsewhere the six weights repeat; since 140 is not
    // a multiple of 6, the second row starts at a different weight from the first.
    mascara[i] = c >= 30 && c < 100 ? 0 : pesos[i % std::size(pesos)];
  }
  const uint32_t cor = 0x3264C8;
  for (const bool colar : {false, true}) {
    // Both copies start from the untouched picture, so the second pass does not build on the
    // first.
    ImagemPil esperado = im, obtido = im;
    for (size_t r = 0; r < h; ++r)
      for (size_t c = 0; c < mw; ++c) {
        const uint32_t g = mascara[r * mw + c];
        uint8_t* p = &esperado.bytes[(r * w + x + c) * 4];
        for (size_t k = 0; k < 3; ++k) {
          // Channel 0 is the colour's low byte: 0x3264C8 gives 200, 100, 50.
          const uint32_t s = colar ? origem.bytes[(r * mw + c) * 4 + k] : (cor >> (8 * k)) & 0xFF;
          const uint32_t t = s * g + p[k] * (255 - g);
          // Divides by 255 with rounding, using shifts only. For t = 255 * 255 = 65025 the inner
          // term is 254, and (65025 + 254 + 128) >> 8 = 255, so full coverage loses nothing.
          p[k] = static_cast<uint8_t>((t + ((t + 128) >> 8) + 128) >> 8);
        }
      }
    if (colar)
      modo_view::colar_imagem(obtido, origem, mascara, x, 0);
    else
      modo_view::pintar_mascara(obtido, mascara, mw, h, x, 0, cor);
    // Comparing whole buffers also covers the margins and alpha; the label tells which of the two
    // functions differed.
    EXPECT_EQ(obtido.bytes, esperado.bytes) << (colar ? "colar_imagem" : "pintar_mascara");
  }
}

TEST(Circulo, TamanhoAlfaEPequenos) {
  ImagemPil im = opaca(6, 6, 0, 0, 0);
  const ImagemPil antes = im;
  // A radius just under half a pixel, a negative one and one that is not a number must all leave
  // the picture as it was.
  modo_view::circulo(im, 3, 3, 0.49, 0xFFFFFF, 255);
  modo_view::circulo(im, 3, 3, -2, 0xFFFFFF, 255);
  modo_view::circulo(im, std::nan(""), 3, std::nan(""), 0xFFFFFF, 255);
  EXPECT_EQ(im, antes);
  // r = 2 at (3, 3): the 4x4 disc mask at (1, 1), each byte scaled by 128.
  modo_view::circulo(im, 3, 3, 2, 0x0000FF, 128);
  // corner byte 97 * 128 / 255 -> 49; edge 234 -> 117; inner 255 -> 128
  EXPECT_EQ(px(im, 1, 1), (std::array<uint8_t, 4>{49, 0, 0, 255}));
  EXPECT_EQ(px(im, 2, 1), (std::array<uint8_t, 4>{117, 0, 0, 255}));
  EXPECT_EQ(px(im, 2, 2), (std::array<uint8_t, 4>{128, 0, 0, 255}));
  // The disc spans columns and rows 1 to 4, so the picture's opposite corners stay black.
  EXPECT_EQ(px(im, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(px(im, 5, 5), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  // A disc vastly larger than the picture is clipped, not allocated whole.
  ImagemPil grande = opaca(4, 4, 0, 0, 0);
  modo_view::circulo(grande, 0, 0, 1e9, 0x00FF00, 255);
  // The pixel farthest from the centre must still be fully covered.
  EXPECT_EQ(px(grande, 3, 3), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

TEST(RetanguloComBorda, AnelEPreenchimento) {
  ImagemPil im = opaca(6, 5, 0, 0, 0);
  // 4x3 at (1, 1), radius 0, border colour (255, 0, 0) in bits 8..31.
  modo_view::retangulo_com_borda(im, 0.6, 1.4, 4.5, 3.6, 0, 0x00FF00, (0x0000FFu << 8) | 1);
  EXPECT_EQ(px(im, 1, 1), (std::array<uint8_t, 4>{255, 0, 0, 255}));  // ring
  EXPECT_EQ(px(im, 4, 3), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(px(im, 2, 2), (std::array<uint8_t, 4>{0, 255, 0, 255}));  // fill
  EXPECT_EQ(px(im, 3, 2), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(px(im, 5, 2), (std::array<uint8_t, 4>{0, 0, 0, 255}));  // outside
  EXPECT_EQ(px(im, 1, 4), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  // Without the border bit only the fill is painted; x1 < x0 still gives one
  // column.
  ImagemPil estreita = opaca(3, 2, 0, 0, 0);
  // Bit 0 is clear here, though bits 8 to 31 still hold green. White pixels therefore prove that
  // the bit decides, not the presence of a colour.
  modo_view::retangulo_com_borda(estreita, 2, 0, 0, 2, 0, 0xFFFFFF, 0xFF0000);
  EXPECT_EQ(px(estreita, 2, 0), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(px(estreita, 2, 1), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(px(estreita, 1, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

TEST(Recortar, DentroEParcialmenteFora) {
  ImagemPil im = opaca(3, 2, 0, 0, 0, 9);
  // Numbers the pixels in red, 1 2 3 over 4 5 6, so each cropped pixel tells where it came from.
  for (size_t i = 0; i < 6; ++i) im.bytes[i * 4] = static_cast<uint8_t>(i + 1);
  const ImagemPil dentro = modo_view::recortar(im, 1, 0, 2, 2);
  EXPECT_EQ(px(dentro, 0, 0)[0], 2);
  EXPECT_EQ(px(dentro, 1, 1)[0], 6);
  EXPECT_EQ(px(dentro, 1, 1)[3], 9);
  // Output column 0 is source column -1 and output row 1 is source row 2, both outside. Only 4 and
  // 5 are copied, with their alpha of 9; the rest is black with alpha 255.
  const ImagemPil fora = modo_view::recortar(im, -1, 1, 3, 2);
  ASSERT_EQ(fora.largura, 3u);
  ASSERT_EQ(fora.altura, 2u);
  EXPECT_EQ(px(fora, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(px(fora, 1, 0), (std::array<uint8_t, 4>{4, 0, 0, 9}));
  EXPECT_EQ(px(fora, 2, 0), (std::array<uint8_t, 4>{5, 0, 0, 9}));
  EXPECT_EQ(px(fora, 1, 1), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  // With no overlap at all the result still has the requested size.
  const ImagemPil longe = modo_view::recortar(im, 100, -100, 1, 1);
  EXPECT_EQ(px(longe, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  // Past the right edge and above the top, as the View's ring canvas can be.
  const ImagemPil direita = modo_view::recortar(im, 2, -1, 3, 2);
  EXPECT_EQ(px(direita, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(px(direita, 2, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  // Output row 0 lies above the source, so its pixel (2, 0), numbered 3, appears one row down.
  EXPECT_EQ(px(direita, 0, 1), (std::array<uint8_t, 4>{3, 0, 0, 9}));
  EXPECT_EQ(px(direita, 1, 1), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(px(direita, 2, 1), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

TEST(PublicarImagem, RgbEEscala) {
  ImagemPil im = opaca(4, 2, 1, 2, 3, 0);
  const auto camada = modo_view::publicar_imagem(im, 10, 20, 2);
  ASSERT_TRUE(camada.imagem);
  EXPECT_EQ(camada.imagem->largura * camada.imagem->altura, 8u);
  // Reads the second pixel. With three bytes per pixel, byte 4 would hold 2 instead of 1, so this
  // also fixes the four-byte step.
  EXPECT_EQ(camada.imagem->bytes[1 * 4], 1);
  EXPECT_EQ(camada.imagem->bytes[1 * 4 + 2], 3);
  // Scale 2 halves the size and position but not the pixels: 4x2 at (10, 20) becomes 2x1 at (5,
  // 10), still with 8 pixels.
  EXPECT_FLOAT_EQ(camada.largura, 2);
  EXPECT_FLOAT_EQ(camada.altura, 1);
  EXPECT_FLOAT_EQ(camada.x, 5);
  EXPECT_FLOAT_EQ(camada.y, 10);
  EXPECT_TRUE(camada.visivel);
}

TEST(AcharAlvo, OrdemBordasESemAlvo) {
  std::vector<AlvoPainel> alvos(3);
  // This entry comes first and contains every point tried below, yet must not hide the real
  // targets after it.
  alvos[0] = {modo_view::sem_alvo, 0, 0, "", 0, 0, 100, 100};
  alvos[1] = {16, 0, -10, "", 10, 10, 20, 20};
  alvos[2] = {15, 0, 0, "centro", 0, 0, 30, 30};
  // Both later targets contain this point, and the earlier one wins. At (25, 25) the first of them
  // no longer reaches, because its last two numbers are the far corner and not a size.
  EXPECT_EQ(modo_view::achar_alvo(alvos, 20, 10).codigo, 16);  // on the edge
  EXPECT_EQ(modo_view::achar_alvo(alvos, 25, 25).opcao, "centro");
  EXPECT_EQ(modo_view::achar_alvo(alvos, 50, 50).codigo, modo_view::sem_alvo);
  EXPECT_EQ(modo_view::achar_alvo({}, 0, 0).codigo, modo_view::sem_alvo);
}

TEST(Configuracao, NumeroETexto) {
  // Values are not converted between types: the text "12" and true both read as 0, and the number
  // 12 reads as empty text. A caller thus cannot tell a missing key from a stored 0.
  const json::Valor doc = {{"a", 12}, {"b", "12"}, {"c", 0.5}, {"d", true}, {"e", -3}};
  EXPECT_EQ(modo_view::numero_config(doc, "a"), 12.0);
  EXPECT_EQ(modo_view::numero_config(doc, "b"), 0.0);
  EXPECT_EQ(modo_view::numero_config(doc, "c"), 0.5);
  EXPECT_EQ(modo_view::numero_config(doc, "d"), 0.0);
  EXPECT_EQ(modo_view::numero_config(doc, "e"), -3.0);
  EXPECT_EQ(modo_view::numero_config(doc, "x"), 0.0);
  EXPECT_EQ(modo_view::texto_config(doc, "b"), "12");
  EXPECT_EQ(modo_view::texto_config(doc, "a"), "");
  // A document that is not an object gives empty text instead of failing.
  EXPECT_EQ(modo_view::texto_config(json::Valor::array(), "a"), "");
}

}  // namespace
