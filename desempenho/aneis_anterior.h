/*
 * Paints a ring gauge in layers on a float canvas: disc and track, then the lit arc over its own
 * blurred glow, then the marker, knob and pointer, and last the conversion to an image. Each pass
 * samples pixel centres and turns the distance to a shape's edge into coverage, so edges are soft
 * over one pixel. The order of the passes matters, as later ones cover earlier ones.
 */
#pragma once
// The ring gauge as it was drawn before its passes were limited to the
// pixels each shape can reach: every pass walked the whole square and the
// glow blurred all of it. Kept so that bench_aneis prints the old time beside
// the new one, and as the reference the ring's tests compare pictures with.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "nucleo/graficos/formas.h"
#include "nucleo/graficos/tela.h"
#include "nucleo/graficos/tema.h"
#include "nucleo/graficos/volume.h"

namespace graficos::anterior {

constexpr double grau = std::numbers::pi / 180.0;

inline CorRgb cor(Rgb8 c) { return {float(c[0]), float(c[1]), float(c[2])}; }

inline CorRgb misturar(Rgb8 a, Rgb8 b, double t) {
  return {float(a[0] + (b[0] - a[0]) * t), float(a[1] + (b[1] - a[1]) * t), float(a[2] + (b[2] - a[2]) * t)};
}

// Runs from (61, 123, 255) at f = 0 to (140, 82, 255) at f = 1.
inline CorRgb gradiente_vivo(double f) { return {float(61 + 79 * f), float(123 - 41 * f), 255.0f}; }

inline void misturar(Tela& t, size_t x, size_t y, CorRgb c, double cobertura) {
  if (cobertura > 0) misturar_pixel(t, x, y, c, static_cast<float>(cobertura));
}

// Projects the point on the line and clamps it to the two ends, which gives a stroke round ends.
// When a and b coincide, t is 0 and the result is the distance to a.
inline double distancia_segmento(double px, double py, Ponto2 a, Ponto2 b) {
  const double vx = b.x - a.x, vy = b.y - a.y, l2 = vx * vx + vy * vy;
  const double t = l2 > 0 ? std::clamp(((px - a.x) * vx + (py - a.y) * vy) / l2, 0.0, 1.0) : 0.0;
  return comprimento(px - (a.x + t * vx), py - (a.y + t * vy));
}

// Fades dark pixels. Colours are stored multiplied by alpha, so the luminance is divided by it
// first, and scaling all four values by k changes the opacity but not the hue.
inline void clarear_escuros(Tela& t) {
  for (PixelTela& p : t.pixels) {
    if (!(p.a > 0)) continue;
    const double l = (299.0 * p.r + 587.0 * p.g + 114.0 * p.b) / 1000.0 * 255.0 / p.a;
    double k = 1;
    // The factor is continuous at both limits: 0.55 up to 80, 0.775 at 96, 1 from 112 on.
    if (l <= 80)
      k = 0.55;
    else if (l < 112)
      k = 1 - 0.45 * (112 - l) / 32;
    p.r = float(p.r * k), p.g = float(p.g * k), p.b = float(p.b * k), p.a = float(p.a * k);
  }
}

inline ImagemRgba desenhar_anel(uint8_t tema, const PedidoVolume& pedido) {
  const PaletaGrafico pal = paleta_grafico(tema);
  const size_t s = pedido.tamanho;
  const double S = s, C = S / 2, R = 0.405 * S, w = std::max(0.058 * S, 1.5);
  // A level of 96 gives n = 0.756 and a sweep of about 204 degrees out of 270.
  const double n = limitar01(pedido.nivel / 127.0), phi = 270 * n;
  Tela tela(s, s);

  // Disc with a one-pixel rim, and the track.
  for (size_t y = 0; y < s; ++y)
    for (size_t x = 0; x < s; ++x) {
      const double px = x + 0.5, py = y + 0.5, dx = px - C, dy = py - C, d = comprimento(dx, dy);
      // With S = 100 the radius is 48.5: a pixel centre at 48 is fully covered, at 48.5 half, at
      // 49 not at all.
      const double disco = limitar01(0.485 * S - d + 0.5);
      misturar(tela, x, y, cor(pal.cores[1]), disco);
      misturar(tela, x, y, cor(pal.cores[0]), std::min(disco, limitar01(0.485 * S - 1 - d + 0.5)));
      // The angle only matters on the ring's band.
      const double banda = limitar01(w / 2 - std::abs(d - R) + 0.5);
      if (!(banda > 0)) continue;
      const double th = angulo_medidor(dx, dy);
      // The angle to the nearer end times the radius is an arc length in pixels, so the track's
      // ends get the same soft edge as its sides.
      if (th <= 270)
        misturar(tela, x, y, cor(pal.cores[2]), limitar01(std::min(th, 270 - th) * grau * d + 0.5) * banda);
    }

  if (n > 0) {
    Tela arco(s, s);
    const double fim = (135 + phi) * grau;
    // The arc starts at 135 degrees, the lower left since y grows downwards; at full level it ends
    // at 405, the lower right.
    const Ponto2 ini{C - 0.7071 * R, C + 0.7071 * R}, ponta{C + R * std::cos(fim), C + R * std::sin(fim)};
    for (size_t y = 0; y < s; ++y)
      for (size_t x = 0; x < s; ++x) {
        const double px = x + 0.5, py = y + 0.5, dx = px - C, dy = py - C, d = comprimento(dx, dy);
        const double banda = limitar01(w / 2 - std::abs(d - R) + 0.5);
        const double tampas =
            std::max(cobertura_disco(px, py, ini.x, ini.y, w / 2), cobertura_disco(px, py, ponta.x, ponta.y, w / 2));
        if (!(banda > 0) && !(tampas > 0)) continue;
        const double th = angulo_medidor(dx, dy);
        const double corpo = th <= phi ? limitar01(std::min(th, phi - th) * grau * d + 0.5) * banda : 0.0;
        const double cob = std::max(corpo, tampas);
        // Cap pixels may fall in the 90-degree gap. Those past its middle, 315, take the start's
        // colour and the others the tip's.
        double f = th <= 270 ? th / 270 : (th > 315 ? 0 : n);
        f = limitar01(std::min(f, n));
        misturar(arco, x, y, pedido.vivo ? gradiente_vivo(f) : misturar(pal.cores[11], pal.cores[12], f), cob);
      }
    // The arc has a canvas of its own so that the blur spreads its light alone, without the disc
    // and track.
    const Tela brilho = desfocar(arco, float(0.032 * S));
    compor_linha(tela.pixels, brilho.pixels, pedido.vivo ? 1.0f : 0.35f);
    if (pedido.vivo && tema != tema_claro) compor_linha(tela.pixels, brilho.pixels, 1.0f);
    compor_linha(tela.pixels, arco.pixels, 1.0f);
  }

  const double e = 0.3 * S;
  std::optional<Ponto2> marca;
  double rm = 0, rm_dentro = 0;
  if (pedido.pot) {
    const double a = (135 + 270 * limitar01(*pedido.pot / 127.0)) * grau;
    marca = Ponto2{C + R * std::cos(a), C + R * std::sin(a)};
    rm = 0.85 * w;
    rm_dentro = rm - std::max(0.32 * w, 1.0);
  }
  // Strictly above 100, so a ring of size 100 has no pointer.
  const bool ponteiro = s > 100;
  const double fim = (135 + phi) * grau, espessura = std::max(0.018 * S, 1.6);
  const Ponto2 p0{C + 0.7 * e * std::cos(fim), C + 0.7 * e * std::sin(fim)};
  const Ponto2 p1{C + 0.9 * e * std::cos(fim), C + 0.9 * e * std::sin(fim)};
  for (size_t y = 0; y < s; ++y)
    for (size_t x = 0; x < s; ++x) {
      const double px = x + 0.5, py = y + 0.5, d = comprimento(px - C, py - C);
      if (marca) {
        const double m = cobertura_disco(px, py, marca->x, marca->y, rm);
        misturar(tela, x, y, cor(pal.cores[10]), m);
        misturar(tela, x, y, cor(pal.cores[9]), std::min(m, cobertura_disco(px, py, marca->x, marca->y, rm_dentro)));
      }
      misturar(tela, x, y, cor(pal.cores[3]), limitar01(0.03 * S + e - d + 0.5));
      const double botao = limitar01(e - d + 0.5);
      misturar(tela, x, y, cor(pal.cores[6]), botao);
      // The blend runs from 0 at the knob's top to 1 at its bottom, on a disc one pixel smaller,
      // which leaves the colour below as a rim.
      misturar(tela, x, y, misturar(pal.cores[4], pal.cores[5], limitar01((py - C + e) / (2 * e))),
               std::min(botao, limitar01(e - 1 - d + 0.5)));
      if (ponteiro)
        misturar(tela, x, y, cor(pal.cores[pedido.vivo ? 7 : 8]),
                 limitar01(espessura / 2 - distancia_segmento(px, py, p0, p1) + 0.5));
    }

  if (tema == tema_pravex) clarear_escuros(tela);
  return imagem_para_ui(tela);
}

}  // namespace graficos::anterior
