// The View mode's byte-blend painters and coverage shapes.
#include "nucleo/modo_view/desenho.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "nucleo/comum/numeros.h"
#include "nucleo/json/valores.h"

namespace modo_view {

namespace {

// Rounded division by 255 of s*g + d*(255-g).
inline uint8_t misturar(uint32_t d, uint32_t s, uint32_t g) { return numeros::dividir_255(s * g + d * (255 - g)); }

// misturar in 16-bit lanes: every intermediate fits (at most 65407).
inline uint8_t misturar16(uint16_t d, uint16_t s, uint16_t g) {
  // The casts cut each step back to 16 bits, since C++ arithmetic would widen it to int. With d =
  // 0, s = 255, g = 128, t is 32640, r is 32640 + 128 + 128 = 32896, and the high byte gives 128.
  const auto t = static_cast<uint16_t>(s * g + d * (255 - g));
  const auto r = static_cast<uint16_t>(t + static_cast<uint16_t>(static_cast<uint16_t>(t + 128) >> 8) + 128);
  return static_cast<uint8_t>(r >> 8);
}

// Pixels handled at a time. The block functions keep their weights in stack arrays of this size,
// so their `n` must not exceed it.
constexpr size_t bloco_linha = 64;
// The weight words are read back as bytes; in another byte order the zero meant for alpha would
// land on a colour.
static_assert(std::endian::native == std::endian::little);

// A block's weights as one little-endian word a pixel (the weight in R, G, B,
// 0 in alpha), then a plain byte loop: the shape that vectorises, with no
// branch on an empty pixel.
[[gnu::target_clones("avx2", "default")]] void misturar_bloco(uint8_t* __restrict d, const uint8_t* __restrict s,
                                                              const uint8_t* __restrict pesos, size_t n) {
  uint32_t w[bloco_linha];
  // A weight of 0x80 becomes the bytes 80 80 80 00. The zero makes the blend return alpha
  // unchanged, so the loop below needs no special case for it.
  for (size_t i = 0; i < n; ++i) w[i] = uint32_t{pesos[i]} * 0x010101u;
  const auto* p = reinterpret_cast<const uint8_t*>(w);
  for (size_t b = 0; b < n * 4; ++b) d[b] = misturar16(d[b], s[b], p[b]);
}

// misturar_bloco by one set of weights and then by another, in one pass.
[[gnu::target_clones("avx2", "default")]] void misturar_bloco_duas(uint8_t* __restrict d, const uint8_t* __restrict s,
                                                                   const uint8_t* __restrict pesos1,
                                                                   const uint8_t* __restrict pesos2, size_t n) {
  uint32_t w1[bloco_linha], w2[bloco_linha];
  for (size_t i = 0; i < n; ++i) {
    w1[i] = uint32_t{pesos1[i]} * 0x010101u;
    w2[i] = uint32_t{pesos2[i]} * 0x010101u;
  }
  const auto* p1 = reinterpret_cast<const uint8_t*>(w1);
  const auto* p2 = reinterpret_cast<const uint8_t*>(w2);
  // The first blend is rounded to a byte before the second uses it, which gives the same bytes as
  // two separate passes.
  for (size_t b = 0; b < n * 4; ++b) d[b] = misturar16(misturar16(d[b], s[b], p1[b]), s[b], p2[b]);
}

// Inline, a word at a time: it runs once or twice for every block, and a
// call through the clones' dispatch cost more than the test itself.
inline bool vazio(const uint8_t* pesos, size_t n) {
  // ORs the weights together: the result is 0 only if they are all 0. memcpy reads eight bytes
  // from an address that need not be aligned.
  uint64_t algum = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, pesos + i, 8);
    algum |= v;
  }
  for (; i < n; ++i) algum |= pesos[i];
  return algum == 0;
}

// The part [j0, j1) x [i0, i1) of a w x h mask that falls on the picture when
// the mask's top-left sits at (x, y).
struct Janela {
  size_t j0 = 0, j1 = 0, i0 = 0, i1 = 0;
  bool vazia() const { return j0 >= j1 || i0 >= i1; }
};

// Coordinates and sizes far beyond any picture are pulled in to this bound so
// that the clipping arithmetic cannot overflow; nothing that far can show.
constexpr int64_t limite = int64_t{1} << 48;
// With both operands within 2^48, a sum or difference stays far inside int64_t.
inline int64_t limitar(int64_t v) { return std::clamp(v, -limite, limite); }
inline int64_t limitar(size_t v) { return static_cast<int64_t>(std::min<size_t>(v, limite)); }

// Every mask cell (j, i) in the returned window lands inside the picture, which lets the painters
// index pixels without further checks. A window that is not empty also means that clamping left x
// and y as they were, so callers may go on using their own values.
Janela recortar_janela(const ImagemPil& imagem, size_t mw, size_t mh, int64_t x, int64_t y) {
  const int64_t pw = limitar(imagem.largura), ph = limitar(imagem.altura);
  const int64_t w = limitar(mw), h = limitar(mh);
  x = limitar(x);
  y = limitar(y);
  Janela j;
  if (x >= pw || y >= ph) return j;
  // A mask 10 wide at x = -3 keeps columns 3 to 9. At x = -20 the start, 20, passes the end, 10,
  // and the window counts as empty.
  j.j0 = static_cast<size_t>(std::max<int64_t>(0, -x));
  j.i0 = static_cast<size_t>(std::max<int64_t>(0, -y));
  j.j1 = static_cast<size_t>(std::max<int64_t>(0, std::min(w, pw - x)));
  j.i1 = static_cast<size_t>(std::max<int64_t>(0, std::min(h, ph - y)));
  return j;
}

// A rounded rectangle's coverage, computed for any window of its mask without
// building the rest (a disc far larger than the frame costs only what shows).
class Forma {
 public:
  Forma(uint32_t largura, uint32_t altura, double raio, double recuo) : w_(largura), h_(altura) {
    const double w = largura, h = altura;
    // Half sides of the inset rectangle. They go negative when the inset exceeds half the side: a
    // side of 1 inset by 1 gives -0.5, the radius follows it down, and the coverage comes out as
    // 0.
    hx_ = (w - 2 * recuo) / 2;
    hy_ = (h - 2 * recuo) / 2;
    // A radius that is not a number counts as none.
    double r = raio > 0 ? raio : 0.0;
    r_ = std::min({r, hx_, hy_});
    cx_ = w / 2;
    cy_ = h / 2;
  }

  uint32_t largura() const { return w_; }
  uint32_t altura() const { return h_; }

  // Coverage bytes of columns [j0, j1) of row i.
  void linha(size_t i, size_t j0, size_t j1, std::vector<double>& dxs, uint8_t* saida) const {
    // Vertical offset of the pixel's centre from the centre of the corner arc: positive in the
    // rounded zone or beyond, negative along the straight part.
    const double dy = std::fabs(static_cast<double>(i) + 0.5 - cy_) + r_ - hy_;
    const double ey = std::max(dy, 0.0);
    for (size_t j = j0; j < j1; ++j) {
      const double dx = dxs[j - j0];
      const double ex = std::max(dx, 0.0);
      // hypot is exact when one side is 0, so only the corners pay for it.
      const double comprimento = ex == 0 ? ey : ey == 0 ? ex : std::hypot(ex, ey);
      // Signed distance to the outline, negative inside. The first term measures depth inside the
      // shape, the second the distance past the arc centres.
      const double d = std::min(std::max(dx, dy), 0.0) + comprimento - r_;
      // Turns distance into a ramp one pixel wide: a centre 0.25 inside the edge gives 0.75 * 255,
      // stored as 191, and one 0.5 or more outside gives 0.
      const double c = std::clamp(0.5 - d, 0.0, 1.0) * 255;
      saida[j - j0] = static_cast<uint8_t>(std::clamp(numeros::arredondar_para<int32_t>(c), 0, 255));
    }
  }

  // Horizontal offsets do not depend on the row, so they are computed once for the whole window.
  // `linha` must then be called with the same j0 and j1, because it reads them from index 0.
  void colunas(size_t j0, size_t j1, std::vector<double>& dxs) const {
    dxs.resize(j1 - j0);
    for (size_t j = j0; j < j1; ++j) dxs[j - j0] = std::fabs(static_cast<double>(j) + 0.5 - cx_) + r_ - hx_;
  }

 private:
  uint32_t w_, h_;
  double hx_ = 0, hy_ = 0, r_ = 0, cx_ = 0, cy_ = 0;
};

inline void misturar_pixel(uint8_t* p, uint32_t cor, uint32_t g) {
  p[0] = misturar(p[0], cor & 0xFF, g);
  p[1] = misturar(p[1], (cor >> 8) & 0xFF, g);
  p[2] = misturar(p[2], (cor >> 16) & 0xFF, g);
}

// Paints a shape's mask at (x, y), each mask byte first scaled by `alfa`.
void pintar_forma(ImagemPil& imagem, const Forma& forma, int64_t x, int64_t y, uint32_t cor, uint8_t alfa) {
  assert(imagem.canais == 4);
  // The assert vanishes in a build with NDEBUG; this test stays and leaves a picture of another
  // format untouched.
  if (imagem.canais != 4) return;
  const Janela jan = recortar_janela(imagem, forma.largura(), forma.altura(), x, y);
  if (jan.vazia()) return;
  std::vector<double> dxs;
  forma.colunas(jan.j0, jan.j1, dxs);
  std::vector<uint8_t> cobertura(jan.j1 - jan.j0);
  for (size_t i = jan.i0; i < jan.i1; ++i) {
    forma.linha(i, jan.j0, jan.j1, dxs, cobertura.data());
    uint8_t* p = imagem.bytes.data() + ((static_cast<size_t>(y + static_cast<int64_t>(i))) * imagem.largura +
                                        static_cast<size_t>(x + static_cast<int64_t>(jan.j0))) *
                                           4;
    for (size_t j = 0; j < cobertura.size(); ++j, p += 4) {
      uint32_t g = cobertura[j];
      // Blending from 0 scales the coverage: 200 at alfa 128 becomes 100.
      if (alfa != 255) g = misturar(0, g, alfa);
      if (g != 0) misturar_pixel(p, cor, g);
    }
  }
}

}  // namespace

// The whole mask with no clipping, row by row from the same Forma that the direct painters use. A
// zero side gives an empty vector.
std::vector<uint8_t> retangulo_arredondado(uint32_t largura, uint32_t altura, double raio, double recuo) {
  if (largura == 0 || altura == 0) return {};
  const Forma forma(largura, altura, raio, recuo);
  std::vector<uint8_t> mascara(static_cast<size_t>(largura) * altura);
  std::vector<double> dxs;
  forma.colunas(0, largura, dxs);
  for (size_t i = 0; i < altura; ++i) forma.linha(i, 0, largura, dxs, mascara.data() + i * largura);
  return mascara;
}

void pintar_mascara(ImagemPil& imagem, std::span<const uint8_t> mascara, size_t mw, size_t mh, int64_t x, int64_t y,
                    uint32_t cor) {
  assert(imagem.canais == 4 && mascara.size() >= mw * mh);
  if (imagem.canais != 4 || mascara.size() < mw * mh) return;
  const Janela jan = recortar_janela(imagem, mw, mh, x, y);
  if (jan.vazia()) return;
  // One block filled with the colour stands in for a source picture, so a flat colour goes through
  // the same blend as colar_imagem. Its alpha bytes are irrelevant, since alpha has weight 0.
  uint8_t cores[bloco_linha * 4];
  for (size_t j = 0; j < bloco_linha; ++j) {
    cores[j * 4] = cor & 0xFF;
    cores[j * 4 + 1] = (cor >> 8) & 0xFF;
    cores[j * 4 + 2] = (cor >> 16) & 0xFF;
    cores[j * 4 + 3] = 0;
  }
  for (size_t i = jan.i0; i < jan.i1; ++i) {
    const uint8_t* m = mascara.data() + i * mw;
    uint8_t* p = imagem.bytes.data() + ((static_cast<size_t>(y + static_cast<int64_t>(i))) * imagem.largura +
                                        static_cast<size_t>(x + static_cast<int64_t>(jan.j0))) *
                                           4;
    for (size_t j = jan.j0; j < jan.j1; j += bloco_linha, p += bloco_linha * 4) {
      const size_t n = std::min(bloco_linha, jan.j1 - j);
      // Blocks with no coverage are skipped, which makes large masks with little in them cheap.
      if (!vazio(m + j, n)) misturar_bloco(p, cores, m + j, n);
    }
  }
}

void colar_imagem(ImagemPil& imagem, const ImagemPil& origem, std::span<const uint8_t> mascara, int64_t x, int64_t y) {
  const size_t mw = origem.largura, mh = origem.altura;
  assert(imagem.canais == 4 && origem.canais == 4 && mascara.size() >= mw * mh);
  if (imagem.canais != 4 || origem.canais != 4 || mascara.size() < mw * mh) return;
  const Janela jan = recortar_janela(imagem, mw, mh, x, y);
  if (jan.vazia()) return;
  for (size_t i = jan.i0; i < jan.i1; ++i) {
    const uint8_t* m = mascara.data() + i * mw;
    // Source and mask share one size, so the same row and first column index both; only the
    // destination is shifted by (x, y).
    const uint8_t* s = origem.bytes.data() + (i * mw + jan.j0) * 4;
    uint8_t* p = imagem.bytes.data() + ((static_cast<size_t>(y + static_cast<int64_t>(i))) * imagem.largura +
                                        static_cast<size_t>(x + static_cast<int64_t>(jan.j0))) *
                                           4;
    misturar_linha(p, s, m + jan.j0, jan.j1 - jan.j0);
  }
}

void misturar_linha(uint8_t* destino, const uint8_t* origem, const uint8_t* pesos, size_t n) {
  // Rows are cut into blocks to fit the fixed weight arrays; the last block may be shorter.
  for (size_t i = 0; i < n; i += bloco_linha) {
    const size_t m = std::min(bloco_linha, n - i);
    if (!vazio(pesos + i, m)) misturar_bloco(destino + i * 4, origem + i * 4, pesos + i, m);
  }
}

void misturar_linha_duas(uint8_t* destino, const uint8_t* origem, const uint8_t* pesos1, const uint8_t* pesos2,
                         size_t n) {
  for (size_t i = 0; i < n; i += bloco_linha) {
    const size_t m = std::min(bloco_linha, n - i);
    // A zero weight leaves its pixel alone, so when one set is empty a single blend with the other
    // gives the same result.
    const bool com1 = !vazio(pesos1 + i, m), com2 = !vazio(pesos2 + i, m);
    if (com1 && com2)
      misturar_bloco_duas(destino + i * 4, origem + i * 4, pesos1 + i, pesos2 + i, m);
    else if (com1 || com2)
      misturar_bloco(destino + i * 4, origem + i * 4, (com1 ? pesos1 : pesos2) + i, m);
  }
}

// The diameter is turned into a whole number of pixels and the corner into a whole position, so
// the centre can move by part of a pixel. A diameter that converts to 0 paints nothing.
void circulo(ImagemPil& imagem, double cx, double cy, double raio, uint32_t cor, uint8_t alfa) {
  const uint32_t n = numeros::saturar<uint32_t>(2 * raio);
  if (n == 0) return;
  const Forma forma(n, n, n / 2.0, 0);
  pintar_forma(imagem, forma, numeros::saturar<int64_t>(cx - raio), numeros::saturar<int64_t>(cy - raio), cor, alfa);
}

void retangulo_com_borda(ImagemPil& imagem, double x0, double y0, double x1, double y1, double raio,
                         uint32_t preenchimento, uint32_t borda) {
  // Corners are rounded to whole pixels, so the straight edges come out sharp; only the rounded
  // corners are anti-aliased.
  const int64_t ax = numeros::arredondar_para<int64_t>(x0), ay = numeros::arredondar_para<int64_t>(y0);
  const int64_t bx = numeros::arredondar_para<int64_t>(x1), by = numeros::arredondar_para<int64_t>(y1);
  // Side length from a to b, with b excluded and at least 1, so a rectangle from 10 to 10 still
  // paints one pixel. Subtracting as unsigned avoids signed overflow for extreme coordinates.
  auto lado = [](int64_t a, int64_t b) {
    if (b <= a) return uint32_t{1};
    return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(b) - static_cast<uint64_t>(a), UINT32_MAX));
  };
  const uint32_t w = lado(ax, bx), h = lado(ay, by);
  if ((borda & 1) == 0) {
    pintar_forma(imagem, Forma(w, h, raio, 0), ax, ay, preenchimento, 255);
    return;
  }
  // The ring is what remains of the full shape after the fill, inset by one pixel, is painted over
  // it. The fill's radius is one smaller so that both curves share a centre.
  pintar_forma(imagem, Forma(w, h, raio, 0), ax, ay, borda >> 8, 255);
  pintar_forma(imagem, Forma(w, h, raio - 1, 1), ax, ay, preenchimento, 255);
}

ImagemPil recortar(const ImagemPil& imagem, int64_t x, int64_t y, size_t largura, size_t altura,
                   const std::function<void(uint8_t*, size_t)>& depois_da_linha) {
  assert(imagem.canais == 4);
  ImagemPil saida;
  saida.largura = largura;
  saida.altura = altura;
  saida.canais = 4;
  const int64_t pw = limitar(imagem.largura), ph = limitar(imagem.altura);
  const int64_t w = limitar(largura), h = limitar(altura);
  x = limitar(x);
  y = limitar(y);
  // Appended row by row, so each output byte is written once (a vector sized
  // first would be zeroed for nothing); outside the picture opaque black,
  // taken from one row of it.
  const int64_t c0 = std::clamp<int64_t>(x, 0, pw), c1 = std::clamp<int64_t>(x + w, c0, pw);
  // Right of the picture c0 - x is negative and `antes` wraps, but `meio` is then 0 and the loop
  // takes the black row without reading it.
  const size_t antes = static_cast<size_t>(c0 - x), meio = static_cast<size_t>(c1 - c0);
  std::vector<uint8_t> preto(largura * 4);
  for (size_t i = 3; i < preto.size(); i += 4) preto[i] = 255;
  // Reserving the full size keeps the appends from reallocating, so earlier rows stay where they
  // are.
  saida.bytes.reserve(largura * altura * 4);
  auto& b = saida.bytes;
  for (int64_t k = 0; k < h; ++k) {
    const int64_t linha = y + k;
    if (linha < 0 || linha >= ph || meio == 0) {
      b.insert(b.end(), preto.begin(), preto.end());
    } else {
      const uint8_t* de =
          imagem.bytes.data() + (static_cast<size_t>(linha) * imagem.largura + static_cast<size_t>(c0)) * 4;
      b.insert(b.end(), preto.begin(), preto.begin() + static_cast<std::ptrdiff_t>(antes * 4));
      b.insert(b.end(), de, de + meio * 4);
      b.insert(b.end(), preto.begin(), preto.begin() + static_cast<std::ptrdiff_t>((largura - antes - meio) * 4));
    }
    // Called for black rows too, after the row is complete, so the callback may rewrite its bytes
    // in place.
    if (depois_da_linha) depois_da_linha(b.data() + static_cast<size_t>(k) * largura * 4, static_cast<size_t>(k));
  }
  return saida;
}

// The blur works on the reduced picture, so `raio` counts reduced pixels: 2.5 with k = 4 spreads
// like about 10 at full size, over a sixteenth of the pixels.
ImagemPil brilho_desfocado(const ImagemPil& mascara, size_t k, double raio, size_t largura, size_t altura) {
  return pil::redimensionar(pil::desfocar(pil::reduzir_blocos(mascara, k), raio), largura, altura);
}

// Converts physical to logical pixels: 300 wide at scale 1.5 becomes 200. `escala` must not be 0.
// The move comes last because it takes the pixels out of `imagem`.
CamadaModoView publicar_imagem(ImagemPil imagem, double x, double y, double escala) {
  assert(imagem.canais == 4);
  CamadaModoView camada;
  camada.largura = static_cast<float>(static_cast<double>(imagem.largura) / escala);
  camada.altura = static_cast<float>(static_cast<double>(imagem.altura) / escala);
  camada.x = static_cast<float>(x / escala);
  camada.y = static_cast<float>(y / escala);
  camada.visivel = true;
  camada.imagem = std::make_shared<const ImagemPil>(std::move(imagem));
  return camada;
}

// Where two targets overlap or share an edge, the earlier one wins, so list order is priority. The
// result is a copy and does not depend on the list afterwards.
AlvoPainel achar_alvo(std::span<const AlvoPainel> alvos, double x, double y) {
  for (const AlvoPainel& a : alvos)
    if (a.codigo != sem_alvo && a.x0 <= x && x <= a.x1 && a.y0 <= y && y <= a.y1) return a;
  return AlvoPainel{};
}

// A missing number cannot be told from a stored 0, so callers must cope with 0: desenhar_letra
// raises the size to its minimum and paints no shadow.
double numero_config(const json::Valor& documento, std::string_view chave) {
  const json::Valor* v = json::membro(documento, chave);
  return v != nullptr && v->is_number() ? v->get<double>() : 0.0;
}

// The empty text matches no named option, so comparisons such as "capa" or "linha" fall through to
// the caller's default.
std::string texto_config(const json::Valor& documento, std::string_view chave) {
  const json::Valor* v = json::membro(documento, chave);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace modo_view
