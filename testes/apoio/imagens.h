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

}  // namespace apoio
