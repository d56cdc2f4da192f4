/*
 * Draws one whole overlay picture from scratch and returns its bytes, holding no state between
 * calls. desenhar_mostrador cleans the scale, turns the value into a fraction n and picks the
 * colours, then hands over to desenhar_barra or desenhar_redondo. Both paint back to front:
 * blurred shadow, card and track, glow and level, then text and icon, with the round card adding
 * its centre over the arc. Coverage comes from a distance that is positive inside a shape, plus
 * 0.5 and clamped, which smooths edges over one pixel.
 */
#pragma once
// The overlay's picture as it was drawn before its fixed layers were kept
// between frames and the blur skipped zero pixels: every frame drew the
// shadow, the card and the centre again and convolved the whole canvas. Kept
// so that bench_mostrador prints the old time beside the new one, and as the
// reference the overlay's tests compare every frame with.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "nucleo/comum/numeros.h"
#include "nucleo/graficos/formas.h"
#include "nucleo/mostrador/desenho.h"

namespace mostrador::anterior {

// Convolves along one axis, chosen by the steps: (1, 0) runs along a row and (0, 1) down a column.
// Taps outside the canvas are dropped without rescaling the rest, so colour fades near the border
// as if transparent pixels lay beyond it.
inline std::vector<PixelTela> passo_desfoque(std::span<const float> nucleo, size_t raio, size_t largura, size_t altura,
                                             std::span<const PixelTela> origem, size_t passo_coluna,
                                             size_t passo_linha) {
  std::vector<PixelTela> saida(largura * altura);
  // A source smaller than the canvas or a kernel shorter than 2 * raio + 1 gives an empty picture
  // instead of a read out of range.
  if (origem.size() < largura * altura || nucleo.size() < 2 * raio + 1) return saida;
  const int64_t r = static_cast<int64_t>(raio);
  const int64_t w = static_cast<int64_t>(largura), h = static_cast<int64_t>(altura);
  const int64_t pc = static_cast<int64_t>(passo_coluna), pl = static_cast<int64_t>(passo_linha);
  const int64_t salto = pl * w + pc;  // index step of one tap
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      // Taps k in [k0, k1] stay inside the canvas.
      int64_t k0 = -r, k1 = r;
      // Division rounds towards zero, which suits both limits. With w = 100, pc = 1 and raio 10, x
      // = 3 gives k0 = -3 and x = 95 gives k1 = 4. The test on the step also avoids dividing by
      // zero.
      if (pc > 0) k0 = std::max(k0, -x / pc), k1 = std::min(k1, (w - 1 - x) / pc);
      if (pl > 0) k0 = std::max(k0, -y / pl), k1 = std::min(k1, (h - 1 - y) / pl);
      PixelTela acc;
      const PixelTela* p = origem.data() + (y * w + x) + k0 * salto;
      for (int64_t k = k0; k <= k1; ++k, p += salto) {
        const float wk = nucleo[static_cast<size_t>(k + r)];
        acc.r += wk * p->r;
        acc.g += wk * p->g;
        acc.b += wk * p->b;
        acc.a += wk * p->a;
      }
      saida[static_cast<size_t>(y * w + x)] = acc;
    }
  return saida;
}

// A horizontal pass followed by a vertical one costs two lines of 2 * raio + 1 taps per pixel
// instead of a square of them. Colours are blurred as stored, already multiplied by alpha.
inline Tela desfocar(const Tela& tela, float sigma) {
  const std::vector<float> nucleo = nucleo_gaussiano(sigma);
  const size_t raio = nucleo.size() / 2;
  Tela saida;
  saida.largura = tela.largura;
  saida.altura = tela.altura;
  const std::vector<PixelTela> horizontal = passo_desfoque(nucleo, raio, tela.largura, tela.altura, tela.pixels, 1, 0);
  saida.pixels = passo_desfoque(nucleo, raio, tela.largura, tela.altura, horizontal, 0, 1);
  return saida;
}

// Blurs colour and alpha separately and multiplies them afterwards, so the glow fades faster than
// with desfocar. Where an opaque red edge blurs to alpha 0.5, its straight red is also 0.5 and the
// stored red becomes 0.25, not 0.5.
inline Tela desfocar_reto(const Tela& tela, float sigma) {
  Tela reta = tela;
  for (PixelTela& p : reta.pixels) p = p.a > 0 ? PixelTela{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : PixelTela{};
  Tela saida = desfocar(reta, sigma);
  for (PixelTela& p : saida.pixels) {
    p.r *= p.a;
    p.g *= p.a;
    p.b *= p.a;
  }
  return saida;
}

constexpr double grau = std::numbers::pi / 180.0;
constexpr float escala_maxima = 8;

inline double limitar01(double v) { return std::clamp(v, 0.0, 1.0); }

// Channels run from 0 to 255, alpha included. The two constants below fill the fields by position,
// so moving a field would swap colours without an error.
struct Tema {
  CorRgba sombra, fundo, contorno, trilho, aro, topo, base, contorno_disco;
};
constexpr Tema tema_claro{{0, 0, 0, 55},        {246, 246, 252, 205}, {0, 0, 0, 30},        {188, 190, 214, 180},
                          {205, 207, 225, 130}, {255, 255, 255, 255}, {230, 231, 242, 255}, {0, 0, 0, 30}};
constexpr Tema tema_escuro{{0, 0, 0, 120},    {16, 17, 30, 170}, {255, 255, 255, 34}, {60, 63, 98, 150},
                           {10, 11, 20, 150}, {44, 45, 66, 255}, {21, 22, 35, 255},   {255, 255, 255, 40}};

inline CorRgba opaca(Rgb c) { return {c[0], c[1], c[2], 255}; }

// k = 0 gives de and k = 1 gives para. Alpha moves along with the colour, so this replaces a
// colour instead of laying one over another.
inline CorRgba rumo(CorRgba de, CorRgba para, double k) {
  CorRgba r;
  for (size_t i = 0; i < 4; ++i) r[i] = float(de[i] + (para[i] - de[i]) * k);
  return r;
}

struct Tela2 {
  Tela& t;
  // x and y must already lie inside the canvas, since only the flat index is passed on.
  void misturar(size_t x, size_t y, CorRgba c, double cob) {
    if (cob > 0) misturar_pixel(t.pixels, y * t.largura + x, c, static_cast<float>(cob));
  }
};

inline CorRgba cor_texto(const EstadoMostrador& e, const EstiloMostrador& estilo) {
  if (e.mudo) return {0xff, 0x6b, 0x81, 255};
  return estilo.tema_claro ? CorRgba{0x18, 0x18, 0x22, 255} : CorRgba{0xec, 0xec, 0xf4, 255};
}

inline int64_t arredondar(double v) { return numeros::saturar<int64_t>(std::round(v)); }
inline size_t tamanho(double v) { return numeros::saturar<size_t>(std::max(std::round(v), 0.0)); }

// At scale 1 the card is 68 by 230 with a margin of 16 on each side, so the canvas is 100 by 262.
// The margin leaves room for the shadow to spread.
inline ImagemRgba desenhar_barra(const EstadoMostrador& estado, const EstiloMostrador& estilo, const ImagemRgba& icone,
                                 const RasterizarTexto& rasterizar, const Tema& cores, double n, bool vivo) {
  const double s = estado.escala;
  const size_t wi = tamanho(68 * s), hi = tamanho(230 * s), mi = tamanho(16 * s);
  const double W = wi, H = hi, M = mi;
  const size_t lw = wi + 2 * mi, lh = hi + 2 * mi;
  // The shadow sits a quarter of the margin lower than the card, 4 pixels at scale 1. It is
  // blurred before the card is mixed over it, or the card would be smeared too.
  Tela sombra(lw, lh);
  for (size_t y = 0; y < lh; ++y)
    for (size_t x = 0; x < lw; ++x)
      Tela2{sombra}.misturar(
          x, y, cores.sombra,
          limitar01(cobertura_retangulo(x + 0.5, y + 0.5, M, 1.25 * M, M + W, 1.25 * M + H, 0.42 * W) + 0.5));
  Tela base = desfocar(sombra, float(0.45 * M));
  const double tx0 = M + 0.5 * W - 0.08 * W, tx1 = M + 0.5 * W + 0.08 * W;
  const double ty0 = M + 0.8 * W, ty1 = M + H - 0.95 * W;
  for (size_t y = 0; y < lh; ++y)
    for (size_t x = 0; x < lw; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double d = cobertura_retangulo(px, py, M, M, M + W, M + H, 0.42 * W);
      Tela2{base}.misturar(x, y, cores.fundo, limitar01(d + 0.5));
      // The outline peaks half a pixel inside the edge: d = 0.5 gives full coverage, d = 0 or 1
      // gives half, and below -0.5 or above 1.5 there is none.
      Tela2{base}.misturar(x, y, cores.contorno, limitar01(std::min(d, 1 - d) + 0.5));
      Tela2{base}.misturar(x, y, cores.trilho,
                           limitar01(cobertura_retangulo(px, py, tx0, ty0, tx1, ty1, 0.08 * W) + 0.5));
    }
  // The level needs its own layer because its glow is a blur of the level alone.
  if (n > 0) {
    Tela nivel(lw, lh);
    // The fill grows upwards from ty1. At scale 1 the track runs from 70.4 to 181.4, so a value of
    // 64 (n = 0.504) puts the top near 125.5.
    const double topo = ty1 - n * (ty1 - ty0);
    for (size_t y = 0; y < lh; ++y) {
      const double py = y + 0.5;
      // The colour follows the row's height on the whole track, so a filled row keeps it as the
      // level moves. The floor of 1 keeps the division defined when a tiny scale rounds the card
      // to nothing.
      const CorRgba c = opaca(cor_nivel(estilo, vivo, float((ty1 - py) / std::max(ty1 - ty0, 1.0))));
      for (size_t x = 0; x < lw; ++x)
        Tela2{nivel}.misturar(x, y, c,
                              limitar01(cobertura_retangulo(x + 0.5, py, tx0, topo, tx1, ty1, 0.08 * W) + 0.5));
    }
    compor_linha(base.pixels, desfocar_reto(nivel, float(0.08 * W)).pixels, vivo ? 1.0f : 0.35f);
    compor_linha(base.pixels, nivel.pixels, 1.0f);
  }
  desenhar_texto(base, texto_valor(estado), "Segoe UI", int(arredondar(12 * s)), peso_negrito,
                 cor_texto(estado, estilo), M + 0.5 * W, M + 0.42 * W + s, rasterizar);
  colar_imagem(base, icone, arredondar(M + 0.5 * W - icone.largura / 2.0),
               arredondar(M + H - 0.5 * W - icone.altura / 2.0));
  return tela_para_bytes(base);
}

inline ImagemRgba desenhar_redondo(const EstadoMostrador& estado, const EstiloMostrador& estilo,
                                   const ImagemRgba& icone, const RasterizarTexto& rasterizar, const Tema& cores,
                                   double n, bool vivo) {
  const double s = estado.escala;
  const size_t di = tamanho(132 * s), mi = tamanho(16 * s), si = di + 2 * mi;
  const double D = di, M = mi, S = si, c = S / 2, h = D / 2;
  Tela sombra(si, si);
  for (size_t y = 0; y < si; ++y)
    for (size_t x = 0; x < si; ++x)
      Tela2{sombra}.misturar(x, y, cores.sombra,
                             limitar01(0.47 * D - graficos::comprimento(x + 0.5 - c, y + 0.5 - c - 0.25 * M) + 0.5));
  Tela base = desfocar(sombra, float(0.45 * M));

  Tela disco(di, di);
  const double R = 0.485 * D, r = 0.405 * D;
  // The ring's width goes in quarter pixels and is at least half a pixel: D = 132 gives
  // floor(30.624) / 4 = 7.5.
  const double w = std::max(std::floor(4 * D * 0.058), 2.0) / 4;
  for (size_t y = 0; y < di; ++y)
    for (size_t x = 0; x < di; ++x) {
      const double dx = x + 0.5 - h, dy = y + 0.5 - h, d = graficos::comprimento(dx, dy);
      Tela2{disco}.misturar(x, y, cores.fundo, limitar01(R - d + 0.5));
      Tela2{disco}.misturar(x, y, cores.contorno, limitar01(std::min(d - (R - 1), R - d) + 0.5));
      const double banda = w / 2 - std::abs(d - r);
      if (!(banda + 0.5 > 0)) continue;  // off the ring: no angle needed
      const double th = graficos::angulo_medidor(dx, dy);
      // The track covers 270 degrees and leaves a gap of 90. The angle to the nearer end, turned
      // into an arc length at this distance, smooths the two ends.
      if (th <= 270)
        Tela2{disco}.misturar(x, y, cores.trilho, limitar01(std::min(banda, std::min(th, 270 - th) * grau * d) + 0.5));
    }
  if (n > 0) {
    Tela arco(di, di);
    // Angles start at 135 degrees, the lower left since y grows downwards. n = 0.5 gives phi = 135
    // and an end at 270 degrees, the top.
    const double phi = 270 * n, fim = (135 + phi) * grau;
    const double ix = h - 0.7071 * r, iy = h + 0.7071 * r, fx = h + r * std::cos(fim), fy = h + r * std::sin(fim);
    for (size_t y = 0; y < di; ++y)
      for (size_t x = 0; x < di; ++x) {
        const double px = x + 0.5, py = y + 0.5, dx = px - h, dy = py - h, d = graficos::comprimento(dx, dy);
        const double banda = w / 2 - std::abs(d - r);
        const double I = w / 2 - graficos::comprimento(px - ix, py - iy),
                     J = w / 2 - graficos::comprimento(px - fx, py - fy);
        if (!(std::max({banda, I, J}) + 0.5 > 0)) continue;
        const double th = graficos::angulo_medidor(dx, dy);
        const double e = th > phi ? -1.0 : std::min(banda, std::min(th, phi - th) * grau * d);
        double f;
        if (J > I && e < J)
          f = n;
        else if (e < I)
          f = 0;
        else
          f = std::min(th / 270, n);
        Tela2{arco}.misturar(x, y, opaca(cor_nivel(estilo, vivo, float(f))), limitar01(std::max({e, I, J}) + 0.5));
      }
    // The dark theme uses the fainter straight blur and lays it twice when the value is live; the
    // light theme lays a plain blur once.
    const Tela brilho = estilo.tema_claro ? desfocar(arco, float(0.032 * D)) : desfocar_reto(arco, float(0.032 * D));
    compor_linha(disco.pixels, brilho.pixels, vivo ? 1.0f : 0.35f);
    if (!estilo.tema_claro && vivo) compor_linha(disco.pixels, brilho.pixels, 1.0f);
    compor_linha(disco.pixels, arco.pixels, 1.0f);
  }
  // The centre is mixed after the arc, so glow that spreads inwards goes beneath it.
  const double K = 0.3 * D;
  for (size_t y = 0; y < di; ++y)
    for (size_t x = 0; x < di; ++x) {
      const double d = graficos::comprimento(x + 0.5 - h, y + 0.5 - h);
      const double aro = limitar01(0.03 * D + K - d + 0.5);
      if (!(aro > 0)) continue;
      CorRgba cor = cores.aro;
      const double i = limitar01(K - d + 0.5);
      if (i > 0) {
        const double p = limitar01((K - h + y + 0.5) / (2 * K));
        // At full coverage the gradient goes 200/255 of the way, which leaves about a fifth of the
        // rim's colour.
        cor = rumo(cor, rumo(cores.topo, cores.base, p), i * 200 / 255);
        const double i2 = std::min(i, limitar01(d - (K - 1) + 0.5));
        if (i2 > 0) cor = rumo(cor, cores.contorno_disco, i2);
      }
      Tela2{disco}.misturar(x, y, cor, aro);
    }
  for (size_t y = 0; y < di; ++y)
    for (size_t x = 0; x < di; ++x) compor_pixel(base.pixels, (y + mi) * si + x + mi, disco.pixels[y * di + x]);
  colar_imagem(base, icone, arredondar(c - icone.largura / 2.0), arredondar(c - 0.07 * D - icone.altura / 2.0));
  desenhar_texto(base, texto_valor(estado), "Segoe UI", int(arredondar(12 * s)), peso_negrito,
                 cor_texto(estado, estilo), c, c + 0.17 * D, rasterizar);
  return tela_para_bytes(base);
}

inline ImagemRgba desenhar_mostrador(const EstadoMostrador& estado, const EstiloMostrador& estilo,
                                     const ImagemRgba& icone, const RasterizarTexto& rasterizar) {
  // The scale comes from the window system; a wild one must not ask for a
  // gigantic canvas.
  EstadoMostrador e = estado;
  // The negated test also catches NaN, so zero, negative, NaN and infinite scales all become 1.
  if (!(e.escala > 0) || !std::isfinite(e.escala)) e.escala = 1;
  e.escala = std::min(e.escala, escala_maxima);
  // Values above 127 count as full and negative ones as empty. Muting leaves n alone and clears
  // vivo, which changes the colours and the glow.
  const double n = e.tem_valor ? std::clamp(e.valor / 127.0, 0.0, 1.0) : 0.0;
  const bool vivo = e.tem_valor && !e.mudo;
  const Tema& cores = estilo.tema_claro ? tema_claro : tema_escuro;
  return estilo.barra ? desenhar_barra(e, estilo, icone, rasterizar, cores, n, vivo)
                      : desenhar_redondo(e, estilo, icone, rasterizar, cores, n, vivo);
}

}  // namespace mostrador::anterior
