/*
 * Turns the icon of an executable into straight-alpha RGBA pixels, and such pixels into a PNG held
 * in memory. Extraction happens at a large size; when a smaller icon is wanted, the colours are
 * premultiplied, handed to the caller's resizing function and divided by alpha again. Failures
 * along the way end in an absent result.
 */
#include "nucleo/apps/icones.h"

#include <png.h>

#include <algorithm>

#include "nucleo/comum/utf.h"

namespace apps {

namespace {
constexpr uint32_t tamanho_extracao = 256;
constexpr std::size_t max_caminho = 259;  // MAX_PATH without its NUL
// Bounds one drawing at 4096 x 4096 x 4 bytes = 64 MiB of pixels.
constexpr uint32_t max_lado = 4096;

void escrever_png(png_structp png, png_bytep dados, png_size_t n) {
  auto* saida = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  saida->insert(saida->end(), dados, dados + n);
}
// The vector needs no flushing, but with a null callback libpng would use its default one, which
// expects a FILE.
void esvaziar_png(png_structp) {}
}  // namespace

std::optional<ImagemRgba> desenhar_icone(plataforma::RecursosExe& r, const plataforma::Icone& icone, uint32_t n,
                                         bool fundo) {
  if (n == 0 || n > max_lado) return std::nullopt;
  auto bgra = r.desenhar_icone(icone, n, fundo ? std::optional<uint32_t>(cor_fundo_icone) : std::nullopt);
  if (!bgra || bgra->size() != static_cast<std::size_t>(n) * n * 4) return std::nullopt;
  ImagemRgba im;
  im.largura = im.altura = n;
  im.pixels = std::move(*bgra);
  // The drawing arrives as BGRA; exchanging bytes 0 and 2 of each pixel gives RGBA.
  for (std::size_t i = 0; i < im.pixels.size(); i += 4) std::swap(im.pixels[i], im.pixels[i + 2]);
  return im;
}

std::optional<ImagemRgba> icone_exe(const plataforma::Sistema& s, const std::string& caminho, uint32_t tamanho,
                                    const Redimensionar& redimensionar) {
  if (caminho.empty() || !s.arquivos || !s.recursos_exe || !s.arquivos->existe(caminho)) return std::nullopt;
  if (tamanho == 0 || tamanho > max_lado) return std::nullopt;
  // The limit counts UTF-16 units, not UTF-8 bytes, hence the conversion there and back.
  auto largo = utf::para_utf16(caminho);
  if (largo.size() > max_caminho) largo.resize(max_caminho);
  const auto cortado = utf::de_utf16(largo);
  // A request for 32 extracts at 256 and shrinks; a request for 512 extracts at 512 and needs no
  // resizing.
  const uint32_t d = std::max(tamanho, tamanho_extracao);
  auto icone = s.recursos_exe->extrair_icone(cortado, d);
  if (!icone) return std::nullopt;
  auto im = desenhar_icone(*s.recursos_exe, *icone, d, false);
  if (!im) return std::nullopt;
  bool alfa = false;
  for (std::size_t i = 3; i < im->pixels.size() && !alfa; i += 4) alfa = im->pixels[i] != 0;
  if (!alfa) {
    // An icon without an alpha channel: opaque on the dark background.
    im = desenhar_icone(*s.recursos_exe, *icone, d, true);
    if (!im) return std::nullopt;
    for (std::size_t i = 3; i < im->pixels.size(); i += 4) im->pixels[i] = 255;
  }
  icone.reset();
  if (d == tamanho) return im;
  if (!redimensionar) return std::nullopt;
  // Weighting by alpha keeps the colour of transparent pixels from bleeding into the edges when
  // neighbours are mixed. Colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
  for (std::size_t i = 0; i < im->pixels.size(); i += 4) {
    const unsigned a = im->pixels[i + 3];
    for (int c = 0; c < 3; ++c) im->pixels[i + c] = static_cast<uint8_t>((im->pixels[i + c] * a + 127) / 255);
  }
  auto menor = redimensionar(*im, tamanho, tamanho);
  if (menor.largura != tamanho || menor.altura != tamanho ||
      menor.pixels.size() != static_cast<std::size_t>(tamanho) * tamanho * 4)
    return std::nullopt;
  // Back to straight alpha: 100 at alpha 128 gives (64 + 25500) / 128 = 199. A filter can leave a
  // colour above its alpha, hence the cap at 255; alpha 0 is handled apart to avoid dividing by
  // it.
  for (std::size_t i = 0; i < menor.pixels.size(); i += 4) {
    const unsigned a = menor.pixels[i + 3];
    for (int c = 0; c < 3; ++c)
      menor.pixels[i + c] =
          a == 0 ? 0 : static_cast<uint8_t>(std::min<unsigned>(255, (a / 2 + menor.pixels[i + c] * 255u) / a));
  }
  return menor;
}

std::optional<std::vector<uint8_t>> codificar_png(const ImagemRgba& imagem) {
  if (imagem.largura == 0 || imagem.altura == 0 ||
      imagem.pixels.size() != static_cast<std::size_t>(imagem.largura) * imagem.altura * 4)
    return std::nullopt;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  std::vector<uint8_t> saida;
  std::vector<png_bytep> linhas(imagem.altura);
  // The rows point straight into the image without a copy, so it must stay unchanged until the
  // encoding ends.
  for (uint32_t y = 0; y < imagem.altura; ++y)
    linhas[y] = const_cast<png_bytep>(imagem.pixels.data() + static_cast<std::size_t>(y) * imagem.largura * 4);
  // libpng reports errors by longjmp; nothing with a destructor is created
  // between here and the end of the encoding.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &saida, escrever_png, esvaziar_png);
  png_set_IHDR(png, info, imagem.largura, imagem.altura, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, linhas.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return saida;
}

}  // namespace apps
