/*
 * Redraws the overlay for a new value on top of layers kept in a CacheMostrador.
 * desenhar_mostrador rebuilds the cache when the card style, theme or scale changes, and otherwise
 * reuses it. A frame starts as a copy of the kept layers, gains the level with its glow, the text
 * and the icon, and ends in entregar, which brings the bytes up to date against the previous
 * frame. Scratch memory and that previous frame live in the cache too, so a cache serves one call
 * at a time. Building and drawing each work out the geometry, and the two must agree.
 */
#pragma once
// The overlay's frame as it was drawn while every frame copied the whole
// float canvases, cleared and blurred layers the size of the card and
// compared the whole canvas with the last frame's to find the bytes to
// convert. Kept so that bench_mostrador prints its time beside today's, and
// as the reference the overlay's tests compare every frame's bytes with.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <vector>

#include "nucleo/comum/numeros.h"
#include "nucleo/graficos/formas.h"
#include "nucleo/mostrador/desenho.h"

namespace mostrador::quadro_inteiro {

// What stays the same while the value turns, plus working memory. barra, tema_claro and escala are
// the key it was built for. base holds the blurred shadow, and for the bar the card as well;
// disco, aro and arco are filled for the round card.
struct MolduraMostrador {
  // One ready mix for a pixel of the disc. The centre lies over the arc, which changes with the
  // value, so its colours are kept for mixing again and cannot be baked into disco.
  struct Mistura {
    size_t indice;
    CorRgba cor;
    float cobertura;
  };
  // px and py are the pixel's centre, d its distance from the disc's centre, banda and inicio its
  // depth inside the ring and the round start, and angulo its gauge angle. The round end depends
  // on the value and is worked out per frame.
  struct PontoArco {
    size_t indice;
    double px, py, d, banda, inicio, angulo;
  };
  bool barra = false, tema_claro = false;
  float escala = 0;
  Tela base, disco;
  std::vector<Mistura> aro;
  std::vector<PontoArco> arco;
  // The text alone is the key: its height follows escala, and a change of scale replaces the whole
  // moldura, while colour is applied on pasting. A cache must therefore stay with one text
  // renderer, as a hit does not call it.
  std::unordered_map<std::string, MascaraTexto> textos;
  // Kept so that frames reuse the memory. anterior and bytes also carry state: bytes holds the
  // converted form of anterior, and changing one without the other would break the next
  // comparison.
  struct Rascunho {
    Tela quadro, disco, camada, brilho, anterior;
    std::vector<PixelTela> meio, reta;
    ImagemRgba bytes;
  } rascunho;
};
using CacheMostrador = std::optional<MolduraMostrador>;

constexpr double grau = std::numbers::pi / 180.0;
constexpr float escala_maxima = 8;

inline double limitar01(double v) { return std::clamp(v, 0.0, 1.0); }

struct Tema {
  CorRgba sombra, fundo, contorno, trilho, aro, topo, base, contorno_disco;
};
// These colours equal those in mostrador_anterior.h, which the byte-for-byte comparison of the two
// drawings depends on.
constexpr Tema tema_claro{{0, 0, 0, 55},        {246, 246, 252, 205}, {0, 0, 0, 30},        {188, 190, 214, 180},
                          {205, 207, 225, 130}, {255, 255, 255, 255}, {230, 231, 242, 255}, {0, 0, 0, 30}};
constexpr Tema tema_escuro{{0, 0, 0, 120},    {16, 17, 30, 170}, {255, 255, 255, 34}, {60, 63, 98, 150},
                           {10, 11, 20, 150}, {44, 45, 66, 255}, {21, 22, 35, 255},   {255, 255, 255, 40}};

inline CorRgba opaca(Rgb c) { return {c[0], c[1], c[2], 255}; }

// Works in double and narrows each channel at the end without rounding to whole steps: halfway
// between alphas 150 and 255 is 202.5.
inline CorRgba rumo(CorRgba de, CorRgba para, double k) {
  CorRgba r;
  for (size_t i = 0; i < 4; ++i) r[i] = float(de[i] + (para[i] - de[i]) * k);
  return r;
}

struct Tela2 {
  Tela& t;
  // A NaN coverage fails the test as well, so it draws nothing.
  void misturar(size_t x, size_t y, CorRgba c, double cob) {
    if (cob > 0) misturar_pixel(t.pixels, y * t.largura + x, c, static_cast<float>(cob));
  }
};

// Muting wins over the theme, giving the same red on light and dark cards.
inline CorRgba cor_texto(const EstadoMostrador& e, const EstiloMostrador& estilo) {
  if (e.mudo) return {0xff, 0x6b, 0x81, 255};
  return estilo.tema_claro ? CorRgba{0x18, 0x18, 0x22, 255} : CorRgba{0xec, 0xec, 0xf4, 255};
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
inline int64_t arredondar(double v) { return numeros::saturar<int64_t>(std::round(v)); }
// Negative lengths become 0 before the conversion to an unsigned type.
inline size_t tamanho(double v) { return numeros::saturar<size_t>(std::max(std::round(v), 0.0)); }

using graficos::compor_regiao;
using graficos::ocupar;
using graficos::Regiao;

// A text's coverage centred on (cx, cy), mixed into the canvas in straight
// colour.
inline void colar_mascara(Tela& tela, const MascaraTexto& m, CorRgba cor, double cx, double cy) {
  // A mask without a size counts as 1 by 1, so with no coverage bytes it fails the next test and
  // nothing is drawn.
  const size_t tw = std::max<size_t>(m.largura, 1), th = std::max<size_t>(m.altura, 1);
  if (m.cobertura.size() < tw * th) return;
  // The corner is rounded to a whole pixel so that mask and canvas pixels match one to one. A mask
  // 21 wide centred on 50 starts at 39.5, which becomes 40.
  const int64_t x0 = arredondar(cx - tw / 2.0), y0 = arredondar(cy - th / 2.0);
  const int64_t lw = static_cast<int64_t>(tela.largura), lh = static_cast<int64_t>(tela.altura);
  for (size_t j = 0; j < th; ++j)
    for (size_t i = 0; i < tw; ++i) {
      const uint8_t k = m.cobertura[j * tw + i];
      const int64_t x = x0 + static_cast<int64_t>(i), y = y0 + static_cast<int64_t>(j);
      // Signed coordinates let the mask begin left of or above the canvas; the parts outside are
      // skipped pixel by pixel.
      if (k == 0 || x < 0 || y < 0 || x >= lw || y >= lh) continue;
      PixelTela& p = tela.pixels[static_cast<size_t>(y * lw + x)];
      // Colour is divided by alpha before the mix and multiplied back after it, because all four
      // channels move towards the text's straight colour. With opaque text, an alpha of 0.8 and k
      // = 51 (f = 0.2) gives 0.84.
      PixelTela reta = p.a > 0 ? PixelTela{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : PixelTela{};
      const float f = k / 255.0f;
      reta.r += (cor[0] / 255 - reta.r) * f;
      reta.g += (cor[1] / 255 - reta.g) * f;
      reta.b += (cor[2] / 255 - reta.b) * f;
      reta.a += (cor[3] / 255 - reta.a) * f;
      p = {reta.r * reta.a, reta.g * reta.a, reta.b * reta.a, reta.a};
    }
}

// The value's text at the card's size, rasterised once per text: a pot
// turning back and forth shows the same few texts again and again, and the
// text renderer draws a text the same way each time.
inline void desenhar_valor(Tela& tela, const EstadoMostrador& estado, const EstiloMostrador& estilo,
                           const RasterizarTexto& rasterizar, MolduraMostrador& moldura, double cx, double cy) {
  constexpr size_t textos_maximos = 256;
  const std::string texto = texto_valor(estado);
  if (!rasterizar || texto.empty()) return;
  auto it = moldura.textos.find(texto);
  if (it == moldura.textos.end()) {
    // The whole map is emptied at the limit, and before emplace, so the iterator used for pasting
    // points at a live entry.
    if (moldura.textos.size() >= textos_maximos) moldura.textos.clear();
    const int altura = int(arredondar(12 * estado.escala));
    it = moldura.textos.emplace(texto, rasterizar(texto, "Segoe UI", altura, peso_negrito)).first;
  }
  colar_mascara(tela, it->second, cor_texto(estado, estilo), cx, cy);
}

// The frame's bytes; the frame then becomes the one the next is compared with.
inline ImagemRgba entregar(MolduraMostrador::Rascunho& r) {
  // r.bytes still holds the previous frame here and is updated in place, so this must run before
  // the swap.
  tela_para_bytes_mudados(r.quadro, r.anterior, r.bytes);
  // Swapping avoids a copy. quadro is left with an older frame, which the next call overwrites
  // with base.
  std::swap(r.quadro, r.anterior);
  // Returns a copy, since the cache needs its own bytes for the next frame.
  return r.bytes;
}

// The bar's shadow and card, which the value does not change.
inline void desenhar_moldura_barra(MolduraMostrador& m, double s, const Tema& cores) {
  const size_t wi = tamanho(68 * s), hi = tamanho(230 * s), mi = tamanho(16 * s);
  const double W = wi, H = hi, M = mi;
  const size_t lw = wi + 2 * mi, lh = hi + 2 * mi;
  Tela sombra(lw, lh);
  for (size_t y = 0; y < lh; ++y)
    for (size_t x = 0; x < lw; ++x)
      Tela2{sombra}.misturar(
          x, y, cores.sombra,
          limitar01(cobertura_retangulo(x + 0.5, y + 0.5, M, 1.25 * M, M + W, 1.25 * M + H, 0.42 * W) + 0.5));
  // The blur comes first so that it softens the shadow alone; the card's sharp edges are then
  // mixed over the result.
  m.base = desfocar(sombra, float(0.45 * M));
  const double tx0 = M + 0.5 * W - 0.08 * W, tx1 = M + 0.5 * W + 0.08 * W;
  const double ty0 = M + 0.8 * W, ty1 = M + H - 0.95 * W;
  for (size_t y = 0; y < lh; ++y)
    for (size_t x = 0; x < lw; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double d = cobertura_retangulo(px, py, M, M, M + W, M + H, 0.42 * W);
      // Fill, outline and track keep this order because their colours are translucent and another
      // order would give other bytes.
      Tela2{m.base}.misturar(x, y, cores.fundo, limitar01(d + 0.5));
      Tela2{m.base}.misturar(x, y, cores.contorno, limitar01(std::min(d, 1 - d) + 0.5));
      Tela2{m.base}.misturar(x, y, cores.trilho,
                             limitar01(cobertura_retangulo(px, py, tx0, ty0, tx1, ty1, 0.08 * W) + 0.5));
    }
}

inline ImagemRgba desenhar_barra(const EstadoMostrador& estado, const EstiloMostrador& estilo, const ImagemRgba& icone,
                                 const RasterizarTexto& rasterizar, MolduraMostrador& moldura, double n, bool vivo) {
  const double s = estado.escala;
  const size_t wi = tamanho(68 * s), hi = tamanho(230 * s), mi = tamanho(16 * s);
  const double W = wi, H = hi, M = mi;
  const size_t lw = wi + 2 * mi, lh = hi + 2 * mi;
  MolduraMostrador::Rascunho& r = moldura.rascunho;
  Tela& base = r.quadro;
  // Wipes out the old level, text and icon by starting again from the finished card.
  base = moldura.base;
  const double tx0 = M + 0.5 * W - 0.08 * W, tx1 = M + 0.5 * W + 0.08 * W;
  const double ty0 = M + 0.8 * W, ty1 = M + H - 0.95 * W;
  if (n > 0) {
    Tela& nivel = r.camada;
    nivel.largura = lw, nivel.altura = lh;
    // Cleared for each frame, or a falling level would leave its old top behind.
    nivel.pixels.assign(lw * lh, PixelTela{});
    const double topo = ty1 - n * (ty1 - ty0);
    // Grows around the pixels that receive coverage, so that blurring and composing can be limited
    // to them.
    Regiao ocupada{lw, lh, 0, 0};
    for (size_t y = 0; y < lh; ++y) {
      const double py = y + 0.5;
      const CorRgba c = opaca(cor_nivel(estilo, vivo, float((ty1 - py) / std::max(ty1 - ty0, 1.0))));
      for (size_t x = 0; x < lw; ++x) {
        const double cob = limitar01(cobertura_retangulo(x + 0.5, py, tx0, topo, tx1, ty1, 0.08 * W) + 0.5);
        if (!(cob > 0)) continue;
        Tela2{nivel}.misturar(x, y, c, cob);
        ocupar(ocupada, x, y);
      }
    }
    // fora is the region reported for the glow, kept apart from ocupada, which bounds the sharp
    // level. brilho is read only inside fora.
    const Regiao fora = desfocar_reto_em(nivel, float(0.08 * W), r.brilho, r.meio, r.reta, ocupada);
    compor_regiao(base, r.brilho, fora, vivo ? 1.0f : 0.35f);
    compor_regiao(base, nivel, ocupada, 1.0f);
  }
  // Text and icon come after the level so that its glow cannot tint them.
  desenhar_valor(base, estado, estilo, rasterizar, moldura, M + 0.5 * W, M + 0.42 * W + s);
  colar_imagem(base, icone, arredondar(M + 0.5 * W - icone.largura / 2.0),
               arredondar(M + H - 0.5 * W - icone.altura / 2.0));
  return entregar(moldura.rascunho);
}

// The round card's shadow, its disc with the track, and the mixes of the
// centre drawn over the arc: none of them depends on the value.
inline void desenhar_moldura_redonda(MolduraMostrador& m, double s, const Tema& cores) {
  const size_t di = tamanho(132 * s), mi = tamanho(16 * s), si = di + 2 * mi;
  const double D = di, M = mi, S = si, c = S / 2, h = D / 2;
  Tela sombra(si, si);
  for (size_t y = 0; y < si; ++y)
    for (size_t x = 0; x < si; ++x)
      Tela2{sombra}.misturar(x, y, cores.sombra,
                             limitar01(0.47 * D - graficos::comprimento(x + 0.5 - c, y + 0.5 - c - 0.25 * M) + 0.5));
  m.base = desfocar(sombra, float(0.45 * M));

  // The disc has its own canvas without the margin, because the arc and the centre must be mixed
  // into it before it is laid over the shadow.
  m.disco = Tela(di, di);
  const double R = 0.485 * D, r = 0.405 * D;
  const double w = std::max(std::floor(4 * D * 0.058), 2.0) / 4;
  for (size_t y = 0; y < di; ++y)
    for (size_t x = 0; x < di; ++x) {
      const double dx = x + 0.5 - h, dy = y + 0.5 - h, d = graficos::comprimento(dx, dy);
      Tela2{m.disco}.misturar(x, y, cores.fundo, limitar01(R - d + 0.5));
      Tela2{m.disco}.misturar(x, y, cores.contorno, limitar01(std::min(d - (R - 1), R - d) + 0.5));
      const double banda = w / 2 - std::abs(d - r);
      if (!(banda + 0.5 > 0)) continue;  // off the ring: no angle needed
      const double th = graficos::angulo_medidor(dx, dy);
      if (th <= 270)
        Tela2{m.disco}.misturar(x, y, cores.trilho,
                                limitar01(std::min(banda, std::min(th, 270 - th) * grau * d) + 0.5));
    }
  // Every pixel the arc can cover: its band around the ring and its round
  // start. The round end sits on the ring, so the band's reach holds it; the
  // margin keeps rounding from losing a pixel at the edge.
  const double ix = h - 0.7071 * r, iy = h + 0.7071 * r;
  m.arco.clear();
  for (size_t y = 0; y < di; ++y)
    for (size_t x = 0; x < di; ++x) {
      const double px = x + 0.5, py = y + 0.5, dx = px - h, dy = py - h, d = graficos::comprimento(dx, dy);
      const double banda = w / 2 - std::abs(d - r);
      const double I = w / 2 - graficos::comprimento(px - ix, py - iy);
      // At scale 1 the ring is 7.5 wide around a radius of 53.46, so pixels between about 49.21
      // and 57.71 from the centre are kept, along with those of the round start.
      if (!(banda + 0.5 > -1e-6) && !(I + 0.5 > 0)) continue;
      m.arco.push_back({y * di + x, px, py, d, banda, I, graficos::angulo_medidor(dx, dy)});
    }
  const double K = 0.3 * D;
  m.aro.clear();
  for (size_t y = 0; y < di; ++y)
    for (size_t x = 0; x < di; ++x) {
      const double d = graficos::comprimento(x + 0.5 - h, y + 0.5 - h);
      const double aro = limitar01(0.03 * D + K - d + 0.5);
      if (!(aro > 0)) continue;
      CorRgba cor = cores.aro;
      const double i = limitar01(K - d + 0.5);
      if (i > 0) {
        // p runs from 0 at the top of the inner disc to 1 at its bottom and picks the shade
        // between topo and base.
        const double p = limitar01((K - h + y + 0.5) / (2 * K));
        cor = rumo(cor, rumo(cores.topo, cores.base, p), i * 200 / 255);
        // i2 marks a one-pixel outline just inside radius K. Limiting it by i keeps it from
        // spilling onto the rim.
        const double i2 = std::min(i, limitar01(d - (K - 1) + 0.5));
        if (i2 > 0) cor = rumo(cor, cores.contorno_disco, i2);
      }
      // Stored in row order with one entry per pixel. The narrowing to float matches the one in
      // Tela2::misturar, so the later mix gives the same result.
      m.aro.push_back({y * di + x, cor, static_cast<float>(aro)});
    }
}

inline ImagemRgba desenhar_redondo(const EstadoMostrador& estado, const EstiloMostrador& estilo,
                                   const ImagemRgba& icone, const RasterizarTexto& rasterizar,
                                   MolduraMostrador& moldura, double n, bool vivo) {
  const double s = estado.escala;
  const size_t di = tamanho(132 * s), mi = tamanho(16 * s), si = di + 2 * mi;
  const double D = di, S = si, c = S / 2, h = D / 2;
  MolduraMostrador::Rascunho& rr = moldura.rascunho;
  Tela& base = rr.quadro;
  base = moldura.base;
  Tela& disco = rr.disco;
  // A fresh copy is needed because the arc and the centre are mixed straight into it.
  disco = moldura.disco;
  const double r = 0.405 * D;
  const double w = std::max(std::floor(4 * D * 0.058), 2.0) / 4;
  if (n > 0) {
    Tela& arco = rr.camada;
    arco.largura = arco.altura = di;
    arco.pixels.assign(di * di, PixelTela{});
    Regiao ocupada{di, di, 0, 0};
    const double phi = 270 * n, fim = (135 + phi) * grau;
    const double fx = h + r * std::cos(fim), fy = h + r * std::sin(fim);
    for (const MolduraMostrador::PontoArco& p : moldura.arco) {
      // J is the depth inside the round end, a circle as wide as the ring centred on (fx, fy). A
      // pixel outside band, start and end is dropped before the costlier work.
      const double banda = p.banda, I = p.inicio, J = w / 2 - graficos::comprimento(p.px - fx, p.py - fy);
      if (!(std::max({banda, I, J}) + 0.5 > 0)) continue;
      const double th = p.angulo;
      const double e = th > phi ? -1.0 : std::min(banda, std::min(th, phi - th) * grau * p.d);
      double f;
      // The shape that holds the pixel deepest picks the colour: the round end takes the value's,
      // the round start that of zero, and the band that of its own angle. With n = 0.5, a band
      // pixel at 90 degrees gets 1/3.
      if (J > I && e < J)
        f = n;
      else if (e < I)
        f = 0;
      else
        f = std::min(th / 270, n);
      // The largest depth joins the three shapes into one, so overlaps are not mixed twice.
      const double cob = limitar01(std::max({e, I, J}) + 0.5);
      if (!(cob > 0)) continue;
      misturar_pixel(arco.pixels, p.indice, opaca(cor_nivel(estilo, vivo, float(f))), float(cob));
      // The flat index splits back into column and row: with di = 132, index 1000 is column 76 of
      // row 7.
      ocupar(ocupada, p.indice % di, p.indice / di);
    }
    const Tela& brilho = rr.brilho;
    const Regiao fora = estilo.tema_claro
                            ? desfocar_em(arco, float(0.032 * D), rr.brilho, rr.meio, ocupada)
                            : desfocar_reto_em(arco, float(0.032 * D), rr.brilho, rr.meio, rr.reta, ocupada);
    compor_regiao(disco, brilho, fora, vivo ? 1.0f : 0.35f);
    if (!estilo.tema_claro && vivo) compor_regiao(disco, brilho, fora, 1.0f);
    compor_regiao(disco, arco, ocupada, 1.0f);
  }
  // Must follow the arc, whose glow reaches under the centre.
  for (const MolduraMostrador::Mistura& m : moldura.aro) misturar_pixel(disco.pixels, m.indice, m.cor, m.cobertura);
  // Opacity 1 scales nothing, so each row is the plain source-over.
  for (size_t y = 0; y < di; ++y)
    compor_linha(std::span(base.pixels).subspan((y + mi) * si + mi, di), std::span(disco.pixels).subspan(y * di, di),
                 1.0f);
  colar_imagem(base, icone, arredondar(c - icone.largura / 2.0), arredondar(c - 0.07 * D - icone.altura / 2.0));
  desenhar_valor(base, estado, estilo, rasterizar, moldura, c, c + 0.17 * D);
  return entregar(moldura.rascunho);
}

inline ImagemRgba desenhar_mostrador(const EstadoMostrador& estado, const EstiloMostrador& estilo,
                                     const ImagemRgba& icone, const RasterizarTexto& rasterizar,
                                     CacheMostrador& cache) {
  // The scale comes from the window system; a wild one must not ask for a
  // gigantic canvas.
  EstadoMostrador e = estado;
  // Cleaned before the key is compared: a NaN scale left as it is would differ from itself and
  // rebuild the cache on each frame.
  if (!(e.escala > 0) || !std::isfinite(e.escala)) e.escala = 1;
  e.escala = std::min(e.escala, escala_maxima);
  const double n = e.tem_valor ? std::clamp(e.valor / 127.0, 0.0, 1.0) : 0.0;
  const bool vivo = e.tem_valor && !e.mudo;
  // The value, muting and the level's colours are not part of the key, because they are applied
  // anew in each frame.
  if (!cache || cache->barra != estilo.barra || cache->tema_claro != estilo.tema_claro || cache->escala != e.escala) {
    // Drops the old layers, texts, last frame and bytes together, since they belong to the old
    // size or theme.
    MolduraMostrador& m = cache.emplace();
    m.barra = estilo.barra;
    m.tema_claro = estilo.tema_claro;
    m.escala = e.escala;
    const Tema& cores = estilo.tema_claro ? tema_claro : tema_escuro;
    if (estilo.barra)
      desenhar_moldura_barra(m, e.escala, cores);
    else
      desenhar_moldura_redonda(m, e.escala, cores);
  }
  return estilo.barra ? desenhar_barra(e, estilo, icone, rasterizar, *cache, n, vivo)
                      : desenhar_redondo(e, estilo, icone, rasterizar, *cache, n, vivo);
}

// Builds the layers for a single frame and discards them, so it suits one-off pictures rather than
// a turning pot.
inline ImagemRgba desenhar_mostrador(const EstadoMostrador& estado, const EstiloMostrador& estilo,
                                     const ImagemRgba& icone, const RasterizarTexto& rasterizar) {
  CacheMostrador cache;
  return desenhar_mostrador(estado, estilo, icone, rasterizar, cache);
}

}  // namespace mostrador::quadro_inteiro
