#pragma once
// Test pictures made with the real encoders, so that decoding is tested on
// files as other programs write them.
#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"

namespace apoio {

using Bytes = std::vector<uint8_t>;

// A picture with every channel varying, alpha included.
inline ImagemRgba padrao(uint32_t largura, uint32_t altura, uint32_t semente = 1) {
  ImagemRgba img;
  img.largura = largura;
  img.altura = altura;
  img.pixels.resize(size_t(largura) * altura * 4);
  uint32_t s = semente * 2654435761u + 12345u;
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    s = s * 1103515245u + 12345u;
    img.pixels[i] = uint8_t(s >> 16);
  }
  return img;
}

inline ImagemRgba lisa(uint32_t largura, uint32_t altura, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  ImagemRgba img;
  img.largura = largura;
  img.altura = altura;
  for (size_t i = 0; i < size_t(largura) * altura; ++i) img.pixels.insert(img.pixels.end(), {r, g, b, a});
  return img;
}

inline Bytes png(const ImagemRgba& img) {
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  info.width = img.largura;
  info.height = img.altura;
  info.format = PNG_FORMAT_RGBA;
  png_alloc_size_t tamanho = 0;
  if (!png_image_write_get_memory_size(info, tamanho, 0, img.pixels.data(), 0, nullptr))
    throw std::runtime_error("png");
  Bytes b(tamanho);
  if (!png_image_write_to_memory(&info, b.data(), &tamanho, 0, img.pixels.data(), 0, nullptr))
    throw std::runtime_error("png");
  b.resize(tamanho);
  return b;
}

inline Bytes jpeg(const ImagemRgba& img, int qualidade = 95) {
  tjhandle tj = tjInitCompress();
  unsigned char* saida = nullptr;
  unsigned long tamanho = 0;
  const int r = tjCompress2(tj, img.pixels.data(), int(img.largura), int(img.largura * 4), int(img.altura), TJPF_RGBA,
                            &saida, &tamanho, TJSAMP_444, qualidade, 0);
  Bytes b;
  if (r == 0) b.assign(saida, saida + tamanho);
  tjFree(saida);
  tjDestroy(tj);
  if (r != 0) throw std::runtime_error("jpeg");
  return b;
}

// Lossless and exact (colours under alpha 0 are kept).
inline Bytes webp(const ImagemRgba& img) {
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  config.exact = 1;
  WebPPicture foto;
  WebPPictureInit(&foto);
  foto.use_argb = 1;
  foto.width = int(img.largura);
  foto.height = int(img.altura);
  WebPMemoryWriter escritor;
  WebPMemoryWriterInit(&escritor);
  foto.writer = WebPMemoryWrite;
  foto.custom_ptr = &escritor;
  const bool ok = WebPPictureImportRGBA(&foto, img.pixels.data(), int(img.largura * 4)) && WebPEncode(&config, &foto);
  Bytes b(escritor.mem, escritor.mem + escritor.size);
  WebPPictureFree(&foto);
  WebPMemoryWriterClear(&escritor);
  if (!ok) throw std::runtime_error("webp");
  return b;
}

// A GIF of palette indices; `indice(x, y)` gives each pixel's entry. Each
// written line is produced on demand, so very large pictures cost no memory.
struct Gif {
  uint32_t largura = 1, altura = 1;
  std::vector<GifColorType> paleta{{0, 0, 0}, {255, 255, 255}};
  int transparente = -1;
  bool entrelacado = false;
};

template <typename Indice>
Bytes gif(const Gif& d, Indice indice) {
  Bytes saida;
  int erro = 0;
  GifFileType* g = EGifOpen(
      &saida,
      [](GifFileType* f, const GifByteType* p, int n) {
        auto* s = static_cast<Bytes*>(f->UserData);
        s->insert(s->end(), p, p + n);
        return n;
      },
      &erro);
  int n = 2;
  while (n < int(d.paleta.size())) n *= 2;
  std::vector<GifColorType> cores = d.paleta;
  cores.resize(size_t(n));
  ColorMapObject* mapa = GifMakeMapObject(n, cores.data());
  bool ok = EGifPutScreenDesc(g, int(d.largura), int(d.altura), 8, 0, mapa) == GIF_OK;
  if (d.transparente >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = d.transparente;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = ok && EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(g, 0, 0, int(d.largura), int(d.altura), d.entrelacado, nullptr) == GIF_OK;
  std::vector<GifPixelType> linha(d.largura);
  auto escrever = [&](uint32_t y) {
    for (uint32_t x = 0; x < d.largura; ++x) linha[x] = GifPixelType(indice(x, y));
    ok = ok && EGifPutLine(g, linha.data(), int(d.largura)) == GIF_OK;
  };
  if (d.entrelacado) {
    static constexpr uint32_t inicio[] = {0, 4, 2, 1}, passo[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (uint32_t y = inicio[p]; y < d.altura; y += passo[p]) escrever(y);
  } else {
    for (uint32_t y = 0; y < d.altura; ++y) escrever(y);
  }
  EGifCloseFile(g, &erro);
  GifFreeMapObject(mapa);
  if (!ok) throw std::runtime_error("gif");
  return saida;
}

// A file of `formato` ("png", "jpeg", "webp", "gif") whose header claims
// `largura` x `altura` with almost nothing behind it, as a hostile program
// would hand it over: each header is well-formed (checksums included), so
// only its size can refuse it.
inline Bytes cabecalho_enorme(const std::string& formato, uint32_t largura, uint32_t altura) {
  const auto be32 = [](Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  };
  if (formato == "png") {
    const auto crc = [](const uint8_t* p, size_t n) {
      uint32_t c = 0xffffffffu;
      for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
      }
      return ~c;
    };
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto bloco = [&](const char* tipo, Bytes dados) {
      be32(b, uint32_t(dados.size()));
      Bytes corpo(tipo, tipo + 4);
      corpo.insert(corpo.end(), dados.begin(), dados.end());
      b.insert(b.end(), corpo.begin(), corpo.end());
      be32(b, crc(corpo.data(), corpo.size()));
    };
    Bytes ihdr;
    be32(ihdr, largura);
    be32(ihdr, altura);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    bloco("IHDR", ihdr);
    bloco("IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    bloco("IEND", {});
    return b;
  }
  if (formato == "jpeg") {
    ImagemRgba im;
    im.largura = im.altura = 16;
    im.pixels.assign(16 * 16 * 4, 128);
    Bytes b = jpeg(im);
    for (size_t i = 2; i + 9 < b.size(); ++i)
      if (b[i] == 0xff && b[i + 1] == 0xc0) {
        b[i + 5] = uint8_t(altura >> 8), b[i + 6] = uint8_t(altura);
        b[i + 7] = uint8_t(largura >> 8), b[i + 8] = uint8_t(largura);
        return b;
      }
    throw std::runtime_error("jpeg sem SOF0");
  }
  if (formato == "webp") {
    ImagemRgba im;
    im.largura = im.altura = 4;
    im.pixels.assign(4 * 4 * 4, 200);
    Bytes b = webp(im);
    // The lossless header after "VP8L" and its size: 0x2f, then 14 bits of
    // width - 1, 14 of height - 1, the alpha bit and 3 of version.
    if (b.size() < 25 || std::memcmp(b.data() + 12, "VP8L", 4) != 0 || b[20] != 0x2f)
      throw std::runtime_error("webp sem VP8L");
    const uint32_t antes = uint32_t(b[21]) | uint32_t(b[22]) << 8 | uint32_t(b[23]) << 16 | uint32_t(b[24]) << 24;
    const uint32_t v = ((largura - 1) & 0x3fff) | ((altura - 1) & 0x3fff) << 14 | (antes & 0xf0000000u);
    for (int i = 0; i < 4; ++i) b[size_t(21 + i)] = uint8_t(v >> (8 * i));
    return b;
  }
  if (formato == "gif") {
    const auto le16 = [](Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    le16(b, largura);
    le16(b, altura);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // a 2-entry global palette
    b.push_back(0x2c);
    le16(b, 0);
    le16(b, 0);
    le16(b, largura);
    le16(b, altura);
    b.insert(b.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3b});  // two pixels of data, the end
    return b;
  }
  throw std::runtime_error("formato " + formato);
}

// A real PNG of `largura` x `altura` in 1-bit grey, all black: a few tens of
// kilobytes that decode into as many pixels as it says.
inline Bytes png_grande(uint32_t largura, uint32_t altura) {
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  Bytes saida;
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    throw std::runtime_error("png");
  }
  png_set_write_fn(
      p, &saida,
      [](png_structp s, png_bytep d, size_t n) {
        auto* b = static_cast<Bytes*>(png_get_io_ptr(s));
        b->insert(b->end(), d, d + n);
      },
      nullptr);
  png_set_compression_level(p, 9);
  png_set_IHDR(p, info, largura, altura, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p, info);
  std::vector<uint8_t> linha((largura + 7) / 8, 0);
  for (uint32_t y = 0; y < altura; ++y) png_write_row(p, linha.data());
  png_write_end(p, nullptr);
  png_destroy_write_struct(&p, &info);
  return saida;
}

}  // namespace apoio
