#include "nucleo/imagem/decodificar.h"

#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace imagem {
namespace {

using Bytes = std::span<const uint8_t>;

bool comeca_com(Bytes b, std::initializer_list<uint8_t> prefixo) {
  return b.size() >= prefixo.size() && std::equal(prefixo.begin(), prefixo.end(), b.begin());
}

// Checked before any pixel buffer exists, so a hostile header costs nothing.
bool tamanho_aceito(uint64_t largura, uint64_t altura, uint64_t orcamento) {
  return largura >= 1 && altura >= 1 && largura <= lado_maximo && altura <= lado_maximo &&
         largura * altura <= std::min(orcamento, pixels_maximos);
}

ImagemRgba nova_imagem(uint32_t largura, uint32_t altura) {
  ImagemRgba img;
  img.largura = largura;
  img.altura = altura;
  img.pixels.resize(size_t{largura} * altura * 4);
  return img;
}

std::optional<ImagemRgba> png(Bytes b, uint64_t orcamento) {
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  struct Liberar {
    png_image* i;
    ~Liberar() { png_image_free(i); }
  } liberar{&info};
  if (!png_image_begin_read_from_memory(&info, b.data(), b.size())) return std::nullopt;
  if (!tamanho_aceito(info.width, info.height, orcamento)) return std::nullopt;
  info.format = PNG_FORMAT_RGBA;
  ImagemRgba img = nova_imagem(info.width, info.height);
  if (!png_image_finish_read(&info, nullptr, img.pixels.data(), static_cast<png_int_32>(info.width * 4), nullptr))
    return std::nullopt;
  return img;
}

// The size a JPEG of `largura` x `altura` in `bytes` bytes is decoded at;
// nothing when it is refused. Huffman-coded data holds at least one bit per
// 8 x 8 block of its first component, so a file shorter than that is a
// header with nothing behind it: the decoder would fill a whole picture of
// grey for it, so it is refused before anything is allocated.
std::optional<std::pair<uint32_t, uint32_t>> tamanho_jpeg(int largura, int altura, uint64_t bytes, uint64_t orcamento) {
  if (largura <= 0 || altura <= 0 || uint64_t(largura) > lado_maximo || uint64_t(altura) > lado_maximo)
    return std::nullopt;
  const uint64_t blocos = (uint64_t(largura) + 7) / 8 * ((uint64_t(altura) + 7) / 8);
  if (bytes < blocos / 8) return std::nullopt;
  if (tamanho_aceito(uint64_t(largura), uint64_t(altura), orcamento))
    return std::pair{uint32_t(largura), uint32_t(altura)};
  int n = 0;
  const tjscalingfactor* fatores = tjGetScalingFactors(&n);
  int melhor_l = 0, melhor_a = 0;
  for (int i = 0; fatores && i < n; ++i) {
    const int l = TJSCALED(largura, fatores[i]), a = TJSCALED(altura, fatores[i]);
    if (l < largura && tamanho_aceito(uint64_t(l), uint64_t(a), orcamento) &&
        uint64_t(l) * uint64_t(a) > uint64_t(melhor_l) * uint64_t(melhor_a))
      melhor_l = l, melhor_a = a;
  }
  if (melhor_l == 0) return std::nullopt;
  return std::pair{uint32_t(melhor_l), uint32_t(melhor_a)};
}

// Past the budget, a JPEG is decoded at the largest of the decoder's
// reduced sizes (1/2, 1/4, 1/8 …) that fits it, which costs far less than
// decoding it whole.
std::optional<ImagemRgba> jpeg(Bytes b, uint64_t orcamento) {
  tjhandle tj = tjInitDecompress();
  if (!tj) return std::nullopt;
  struct Liberar {
    tjhandle h;
    ~Liberar() { tjDestroy(h); }
  } liberar{tj};
  int largura = 0, altura = 0, subamostragem = 0, cores = 0;
  if (tjDecompressHeader3(tj, b.data(), b.size(), &largura, &altura, &subamostragem, &cores) != 0) return std::nullopt;
  const auto tamanho = tamanho_jpeg(largura, altura, b.size(), orcamento);
  if (!tamanho) return std::nullopt;
  largura = int(tamanho->first), altura = int(tamanho->second);
  ImagemRgba img = nova_imagem(uint32_t(largura), uint32_t(altura));
  // Progressive files with endless scans are refused rather than decoded for
  // minutes; any warning (a truncated file) counts as a failure.
  const int opcoes = TJFLAG_LIMITSCANS;
  const bool cmyk = cores == TJCS_CMYK || cores == TJCS_YCCK;
  if (tjDecompress2(tj, b.data(), b.size(), img.pixels.data(), largura, largura * 4, altura,
                    cmyk ? TJPF_CMYK : TJPF_RGBA, opcoes) != 0)
    return std::nullopt;
  if (cmyk) {
    // Such files store inverted ink values (as image editors write them), so
    // each colour is its ink times the black ink.
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
      uint8_t* p = &img.pixels[i];
      const unsigned k = p[3];
      p[0] = uint8_t(p[0] * k / 255);
      p[1] = uint8_t(p[1] * k / 255);
      p[2] = uint8_t(p[2] * k / 255);
      p[3] = 255;
    }
  }
  return img;
}

struct LeituraGif {
  Bytes bytes;
  size_t pos = 0;
};

int ler_gif(GifFileType* g, GifByteType* destino, int quantos) {
  auto* l = static_cast<LeituraGif*>(g->UserData);
  if (quantos <= 0) return 0;
  const size_t n = std::min(size_t(quantos), l->bytes.size() - l->pos);
  std::memcpy(destino, l->bytes.data() + l->pos, n);
  l->pos += n;
  return int(n);
}

// The first frame at its own size, as a frame decoder gives it; its palette
// entry named transparent by a preceding control block gets alpha 0.
std::optional<ImagemRgba> gif(Bytes b, uint64_t orcamento) {
  LeituraGif leitura{b};
  int erro = 0;
  GifFileType* g = DGifOpen(&leitura, ler_gif, &erro);
  if (!g) return std::nullopt;
  struct Liberar {
    GifFileType* g;
    ~Liberar() {
      int e = 0;
      DGifCloseFile(g, &e);
    }
  } liberar{g};
  int transparente = -1;
  for (;;) {
    GifRecordType tipo;
    if (DGifGetRecordType(g, &tipo) == GIF_ERROR) return std::nullopt;
    if (tipo == TERMINATE_RECORD_TYPE) return std::nullopt;
    if (tipo == EXTENSION_RECORD_TYPE) {
      int codigo = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(g, &codigo, &ext) == GIF_ERROR) return std::nullopt;
      if (codigo == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparente = gcb.TransparentColor;
      }
      while (ext)
        if (DGifGetExtensionNext(g, &ext) == GIF_ERROR) return std::nullopt;
      continue;
    }
    if (tipo != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(g) == GIF_ERROR) return std::nullopt;
    const int largura = g->Image.Width, altura = g->Image.Height;
    if (largura <= 0 || altura <= 0 || !tamanho_aceito(uint64_t(largura), uint64_t(altura), orcamento))
      return std::nullopt;
    const ColorMapObject* mapa = g->Image.ColorMap ? g->Image.ColorMap : g->SColorMap;
    if (!mapa || !mapa->Colors || mapa->ColorCount <= 0) return std::nullopt;
    ImagemRgba img = nova_imagem(uint32_t(largura), uint32_t(altura));
    std::vector<GifPixelType> linha(static_cast<size_t>(largura));
    auto escrever = [&](int y) {
      uint8_t* d = &img.pixels[size_t(y) * size_t(largura) * 4];
      for (int x = 0; x < largura; ++x, d += 4) {
        const int i = linha[size_t(x)];
        if (i < mapa->ColorCount) {
          const GifColorType& c = mapa->Colors[i];
          d[0] = c.Red, d[1] = c.Green, d[2] = c.Blue;
        }
        d[3] = i == transparente ? 0 : 255;
      }
    };
    if (g->Image.Interlace) {
      static constexpr int inicio[] = {0, 4, 2, 1}, passo[] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int y = inicio[p]; y < altura; y += passo[p]) {
          if (DGifGetLine(g, linha.data(), largura) == GIF_ERROR) return std::nullopt;
          escrever(y);
        }
    } else {
      for (int y = 0; y < altura; ++y) {
        if (DGifGetLine(g, linha.data(), largura) == GIF_ERROR) return std::nullopt;
        escrever(y);
      }
    }
    return img;
  }
}

// Still pictures only; an animation is not decoded.
std::optional<ImagemRgba> webp(Bytes b, uint64_t orcamento) {
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(b.data(), b.size(), &f) != VP8_STATUS_OK || f.has_animation) return std::nullopt;
  if (f.width <= 0 || f.height <= 0 || !tamanho_aceito(uint64_t(f.width), uint64_t(f.height), orcamento))
    return std::nullopt;
  ImagemRgba img = nova_imagem(uint32_t(f.width), uint32_t(f.height));
  if (!WebPDecodeRGBAInto(b.data(), b.size(), img.pixels.data(), img.pixels.size(), f.width * 4)) return std::nullopt;
  return img;
}

// The first frame's size as the GIF's records give it, reading only up to
// its image descriptor; nothing when it is not among the bytes.
std::optional<std::pair<uint64_t, uint64_t>> tamanho_gif(Bytes b) {
  LeituraGif leitura{b};
  int erro = 0;
  GifFileType* g = DGifOpen(&leitura, ler_gif, &erro);
  if (!g) return std::nullopt;
  std::optional<std::pair<uint64_t, uint64_t>> r;
  for (bool seguir = true; seguir;) {
    GifRecordType tipo;
    if (DGifGetRecordType(g, &tipo) == GIF_ERROR || tipo == TERMINATE_RECORD_TYPE) break;
    if (tipo == EXTENSION_RECORD_TYPE) {
      int codigo = 0;
      GifByteType* ext = nullptr;
      seguir = DGifGetExtension(g, &codigo, &ext) != GIF_ERROR;
      while (seguir && ext) seguir = DGifGetExtensionNext(g, &ext) != GIF_ERROR;
    } else if (tipo == IMAGE_DESC_RECORD_TYPE) {
      // The descriptor's own 9 bytes, without the palette that follows.
      GifByteType d[9];
      if (ler_gif(g, d, 9) == 9) r = std::pair{uint64_t(d[4] | d[5] << 8), uint64_t(d[6] | d[7] << 8)};
      break;
    }
  }
  int e = 0;
  DGifCloseFile(g, &e);
  return r;
}

}  // namespace

bool pode_decodificar(std::span<const uint8_t> b, uint64_t total, uint64_t orcamento) {
  const auto cabe = [&](uint64_t l, uint64_t a) { return tamanho_aceito(l, a, orcamento); };
  if (comeca_com(b, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) {
    // IHDR is the first chunk: its width and height at bytes 16 and 20.
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return true;
    const auto be32 = [&](size_t i) {
      return uint64_t(b[i]) << 24 | uint64_t(b[i + 1]) << 16 | uint64_t(b[i + 2]) << 8 | uint64_t(b[i + 3]);
    };
    return cabe(be32(16), be32(20));
  }
  if (comeca_com(b, {0xff, 0xd8, 0xff})) {
    tjhandle tj = tjInitDecompress();
    if (!tj) return true;
    int largura = 0, altura = 0, subamostragem = 0, cores = 0;
    const bool lido = tjDecompressHeader3(tj, b.data(), b.size(), &largura, &altura, &subamostragem, &cores) == 0;
    tjDestroy(tj);
    // Short of its frame header the decoder may still report success, with
    // no size: that is not known yet either.
    if (!lido || largura <= 0 || altura <= 0) return true;
    return tamanho_jpeg(largura, altura, total, orcamento).has_value();
  }
  if (comeca_com(b, {'G', 'I', 'F', '8'})) {
    const auto t = tamanho_gif(b);
    return !t || cabe(t->first, t->second);
  }
  if (b.size() >= 12 && comeca_com(b, {'R', 'I', 'F', 'F'}) && std::memcmp(b.data() + 8, "WEBP", 4) == 0) {
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(b.data(), b.size(), &f) != VP8_STATUS_OK) return true;
    return f.width > 0 && f.height > 0 && cabe(uint64_t(f.width), uint64_t(f.height));
  }
  return true;
}

std::optional<ImagemRgba> decodificar(std::span<const uint8_t> bytes, uint64_t orcamento_pixels) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  try {
    if (comeca_com(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) return png(bytes, orcamento_pixels);
    if (comeca_com(bytes, {0xff, 0xd8, 0xff})) return jpeg(bytes, orcamento_pixels);
    if (comeca_com(bytes, {'G', 'I', 'F', '8'})) return gif(bytes, orcamento_pixels);
    if (bytes.size() >= 12 && comeca_com(bytes, {'R', 'I', 'F', 'F'}) && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
      return webp(bytes, orcamento_pixels);
  } catch (const std::bad_alloc&) {
    // A cover too large for the memory left is treated as no cover.
  }
  return std::nullopt;
}

}  // namespace imagem
