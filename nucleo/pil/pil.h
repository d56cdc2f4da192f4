#pragma once
// 8-bit raster operations of the widget's and the View's drawing. Each one is
// stateless, allocates its result and is exact to the bit: the same inputs
// give the same bytes on every machine (integer arithmetic where it matters,
// no FMA contraction). Preconditions are the callers' to keep; sizes that come
// from outside are checked before they reach these functions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Row-major, channel-interleaved pixels: byte k of pixel (x, y) has index
// (y * largura + x) * canais + k. canais is 1 (a mask) or 4 (RGBA, straight
// alpha). bytes.size() == largura * altura * canais.
struct ImagemPil {
  std::vector<uint8_t> bytes;
  size_t largura = 0;
  size_t altura = 0;
  size_t canais = 0;
  friend bool operator==(const ImagemPil&, const ImagemPil&) = default;
};

namespace pil {

// Resampling coefficients of one direction: 22 fractional bits; the weights of
// output position i start at pesos[i * passo].
struct TabelaPesos {
  std::vector<size_t> inicio;
  std::vector<size_t> quantidade;
  std::vector<int32_t> pesos;
  size_t passo = 1;
};

// Right and bottom exclusive.
struct Caixa {
  size_t esquerda = 0;
  size_t topo = 0;
  size_t direita = 0;
  size_t baixo = 0;
  friend bool operator==(const Caixa&, const Caixa&) = default;
};

// Source box of colar, in source pixels, x1/y1 exclusive.
struct Recorte {
  size_t x0 = 0;
  size_t y0 = 0;
  size_t x1 = 0;
  size_t y1 = 0;
};

// Takes the bytes; their count must be largura * altura * canais.
ImagemPil imagem_de_bytes(std::vector<uint8_t> bytes, size_t largura, size_t altura, size_t canais);

// Smallest rectangle holding every non-zero byte of a one-channel image.
std::optional<Caixa> caixa_limite(const ImagemPil& imagem);

// ceil(w/k) x ceil(h/k), each output pixel the rounded mean of its k x k block
// (smaller blocks at the right and bottom edges). k >= 1.
ImagemPil reduzir_blocos(const ImagemPil& imagem, size_t k);

// One running-sum box pass along each of `linhas` rows of `comprimento`
// bytes; the fractional part of the radius weighs the two pixels just outside
// the box. Edge pixels repeat outwards.
void passada_caixa(std::span<const uint8_t> origem, std::span<uint8_t> destino, size_t comprimento, size_t linhas,
                   float raio);

// Gaussian approximation on a one-channel image: three box passes along the
// rows, then three along the columns (through a transpose).
ImagemPil desfocar(const ImagemPil& imagem, double raio);

// Byte (x, y) of a one-channel largura x altura image lands at (y, x).
std::vector<uint8_t> transpor(std::span<const uint8_t> bytes, size_t largura, size_t altura);

// Triangle-filter coefficients from `entrada` positions to `saida`.
TabelaPesos pesos_reamostragem(size_t entrada, size_t saida);

ImagemPil reamostrar_horizontal(const ImagemPil& imagem, size_t nova_largura);
ImagemPil reamostrar_vertical(const ImagemPil& imagem, size_t nova_altura);

// Two separable triangle passes; the one that shrinks the data more runs
// first, a pass whose size does not change is skipped.
ImagemPil redimensionar(const ImagemPil& imagem, size_t largura, size_t altura);
// The same into `saida` (not `imagem`), whose buffer a last downward pass
// reuses: a picture resized every frame keeps its memory.
void redimensionar(const ImagemPil& imagem, size_t largura, size_t altura, ImagemPil& saida);

// Turned about the centre, counter-clockwise on screen for positive degrees,
// same size. 0, 180 and (square images) 90/270 are exact copies for any
// channel count; every other angle resamples a four-channel image bilinearly
// on premultiplied colour, with transparent corners.
ImagemPil girar(const ImagemPil& imagem, double graus);

// Straight-alpha source-over of `origem` (or its `recorte`) onto `destino`,
// the box's top-left pixel landing at (x, y); clipped to the destination.
// The box goes by reference: callers pasting a picture row by row build one
// per row, and passed by value it was copied through the stack with wider
// loads than the stores that had just made it, which stall.
void colar(ImagemPil& destino, const ImagemPil& origem, int64_t x, int64_t y,
           const std::optional<Recorte>& recorte = std::nullopt);
// The same box's pixels as they are, clipped the same way: what colar gives
// for a box whose pixels are all opaque, with no look at them.
void copiar(ImagemPil& destino, const ImagemPil& origem, int64_t x, int64_t y,
            const std::optional<Recorte>& recorte = std::nullopt);

// colar's blend of one pixel, exact, in integers: a straight colour c (three
// bytes) at alpha sa over the straight-alpha pixel d; a transparent source
// leaves it as it is.
inline constexpr uint32_t colar_total = 8323200;  // 255 * 255 * 128
inline void colar_pixel(uint8_t* d, const uint8_t* c, uint32_t sa) {
  if (sa == 0) return;
  uint32_t o = (255 - sa) * d[3] + sa * 255;  // not 0: the source is not transparent
  const uint32_t q = sa * colar_total / o;
  for (size_t b = 0; b < 3; ++b) {
    const uint32_t t = c[b] * q + d[b] * (32640 - q) + 16384;
    d[b] = static_cast<uint8_t>((t + (t >> 8)) >> 15);
  }
  o += 128;
  d[3] = static_cast<uint8_t>((o + (o >> 8)) >> 8);
}

}  // namespace pil
