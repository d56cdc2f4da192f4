// Volume pictures: ring gauge and slider.
#include "nucleo/graficos/volume.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "nucleo/comum/numeros.h"
#include "nucleo/graficos/formas.h"
#include "nucleo/graficos/tela.h"
#include "nucleo/graficos/tema.h"

namespace graficos {

namespace {

// Draws the ring gauge and the slider on a float canvas: shapes become coverages from 0 to 1 that
// are blended over what is already there, so the order of the steps is the stacking order. Both
// pictures take the theme's palette, lay down the track, then the level's arc or bar, the optional
// pot mark and the knob, and end in bytes for the UI. The ring keeps its buffers per thread and
// confines blur and compositing to the pixels it touched; the slider makes its canvases anew.
constexpr double grau = std::numbers::pi / 180.0;

CorRgb cor(Rgb8 c) { return {float(c[0]), float(c[1]), float(c[2])}; }

CorRgb misturar(Rgb8 a, Rgb8 b, double t) {
  return {float(a[0] + (b[0] - a[0]) * t), float(a[1] + (b[1] - a[1]) * t), float(a[2] + (b[2] - a[2]) * t)};
}

// The violet-blue gradient of live levels.
CorRgb gradiente_vivo(double f) { return {float(61 + 79 * f), float(123 - 41 * f), 255.0f}; }

void misturar(Tela& t, size_t x, size_t y, CorRgb c, double cobertura) {
  if (cobertura > 0) misturar_pixel(t, x, y, c, static_cast<float>(cobertura));
}

// Fraction of the pixel column [x, x + 1] inside [a, b].
double cobertura_horizontal(double x, double a, double b) { return limitar01(std::min(x + 1, b) - std::max(x, a)); }

// Clamps the projection of the point to the segment, so beyond an end the distance is measured
// from that end. A segment of no length measures from a instead of dividing by zero.
double distancia_segmento(double px, double py, Ponto2 a, Ponto2 b) {
  const double vx = b.x - a.x, vy = b.y - a.y, l2 = vx * vx + vy * vy;
  const double t = l2 > 0 ? std::clamp(((px - a.x) * vx + (py - a.y) * vy) / l2, 0.0, 1.0) : 0.0;
  return comprimento(px - (a.x + t * vx), py - (a.y + t * vy));
}

// The canvas, the arc, its glow and the blur's middle pass, kept between rings: fresh
// buffers of this size cost more in page faults than the drawing.
struct Rascunho {
  Tela tela, arco, brilho;
  std::vector<PixelTela> meio;
};
// Up to the Aplicativos page's rings (1.2 MB kept); the Microfone page's
// large one is drawn far less often.
constexpr size_t tamanho_rascunho = 140;
// One scratch per thread, so rings drawn on two threads do not share pixels. It still holds the
// last ring, so a caller must set the size and clear a canvas before painting on it.
Rascunho& rascunho() {
  thread_local Rascunho r;
  return r;
}

// The pixels a disc of radius r at (cx, cy) can cover, with a pixel to spare
// for rounding.
Regiao em_volta(double cx, double cy, double r, size_t s) {
  auto de = [&](double v) { return static_cast<size_t>(std::clamp(std::floor(v), 0.0, double(s))); };
  auto ate = [&](double v) { return static_cast<size_t>(std::clamp(std::ceil(v), 0.0, double(s))); };
  const double alcance = r + 2;
  return {de(cx - alcance), de(cy - alcance), ate(cx + alcance), ate(cy + alcance)};
}

// The product theme lets the dark parts of a ring show the card below.
void clarear_escuros(Tela& t) {
  for (PixelTela& p : t.pixels) {
    if (!(p.a > 0)) continue;
    const double l = (299.0 * p.r + 587.0 * p.g + 114.0 * p.b) / 1000.0 * 255.0 / p.a;
    // The factor is 0.55 for a luminance up to 80 and returns to 1 at 112; at 96 it is 1 - 0.45 *
    // 16 / 32 = 0.775.
    double k = 1;
    if (l <= 80)
      k = 0.55;
    else if (l < 112)
      k = 1 - 0.45 * (112 - l) / 32;
    // Scaling all four premultiplied channels by one factor leaves the straight colour alone and
    // changes just the opacity.
    p.r = float(p.r * k), p.g = float(p.g * k), p.b = float(p.b * k), p.a = float(p.a * k);
  }
}

}  // namespace

// Takes the least of the signed distances to the three edges and spreads it over one pixel: a
// point 0.2 outside gives 0.3. The corners must run clockwise on screen, with y downwards, or the
// inside counts as outside. Two equal corners give no coverage.
double cobertura_triangulo(double x, double y, Ponto2 a, Ponto2 b, Ponto2 c) {
  auto aresta = [&](Ponto2 p, Ponto2 q) {
    const double l = comprimento(q.x - p.x, q.y - p.y);
    return l > 0 ? ((y - p.y) * (q.x - p.x) - (x - p.x) * (q.y - p.y)) / l : -1e9;
  };
  return limitar01(0.5 + std::min({aresta(a, b), aresta(b, c), aresta(c, a)}));
}

// Angles start at the lower left, 135 degrees with y downwards, and run clockwise through 270
// degrees to the lower right. Level 64 of 127 gives n = 0.504 and phi = 136 degrees.
ImagemRgba desenhar_anel(uint8_t tema, const PedidoVolume& pedido) {
  const PaletaGrafico pal = paleta_grafico(tema);
  const size_t s = pedido.tamanho;
  const double S = s, C = S / 2, R = 0.405 * S, w = std::max(0.058 * S, 1.5);
  const double n = limitar01(pedido.nivel / 127.0), phi = 270 * n;
  Rascunho& r = rascunho();
  Tela& tela = r.tela;
  tela.largura = tela.altura = s;
  tela.pixels.assign(s * s, PixelTela{});
  auto px_de = [&](size_t x, size_t y) -> PixelTela& { return tela.pixels[y * s + x]; };

  // Disc with a one-pixel rim, and the track.
  {
    const Tinta aro(cor(pal.cores[1])), disco_cor(cor(pal.cores[0])), trilho(cor(pal.cores[2]));
    for (size_t y = 0; y < s; ++y)
      for (size_t x = 0; x < s; ++x) {
        const double px = x + 0.5, py = y + 0.5, dx = px - C, dy = py - C, d = comprimento(dx, dy);
        // Distance becomes coverage: 1 from half a pixel inside the edge, 0.5 on it, 0 from half a
        // pixel outside. The second disc is one pixel smaller, which leaves the rim visible.
        const double disco = limitar01(0.485 * S - d + 0.5);
        PixelTela& p = px_de(x, y);
        pintar(p, aro, disco);
        pintar(p, disco_cor, std::min(disco, limitar01(0.485 * S - 1 - d + 0.5)));
        // The angle only matters on the ring's band.
        const double banda = limitar01(w / 2 - std::abs(d - R) + 0.5);
        if (!(banda > 0)) continue;
        const double th = angulo_medidor(dx, dy);
        // The angle to the nearer end times d is an arc length in pixels, so the ends are as soft
        // as the other edges: at d = 56.7, a quarter of a degree is 0.25 pixel and gives 0.75.
        if (th <= 270) pintar(p, trilho, limitar01(std::min(th, 270 - th) * grau * d + 0.5) * banda);
      }
  }

  // At level 0 the whole block is skipped, as the cap at the start would otherwise leave a dot.
  if (n > 0) {
    Tela& arco = r.arco;
    arco.largura = arco.altura = s;
    arco.pixels.assign(s * s, PixelTela{});
    const double fim = (135 + phi) * grau;
    const Ponto2 ini{C - 0.7071 * R, C + 0.7071 * R}, ponta{C + R * std::cos(fim), C + R * std::sin(fim)};
    // A cap's disc covers nothing this far from its centre on either axis.
    const double alcance_tampa = w / 2 + 1.5;
    auto tampa = [&](double px, double py, Ponto2 c) {
      if (std::abs(px - c.x) >= alcance_tampa || std::abs(py - c.y) >= alcance_tampa) return 0.0;
      return cobertura_disco(px, py, c.x, c.y, w / 2);
    };
    Regiao ocupada{s, s, 0, 0};
    for (size_t y = 0; y < s; ++y)
      for (size_t x = 0; x < s; ++x) {
        const double px = x + 0.5, py = y + 0.5, dx = px - C, dy = py - C, d = comprimento(dx, dy);
        const double banda = limitar01(w / 2 - std::abs(d - R) + 0.5);
        const double tampas = std::max(tampa(px, py, ini), tampa(px, py, ponta));
        if (!(banda > 0) && !(tampas > 0)) continue;
        const double th = angulo_medidor(dx, dy);
        const double corpo = th <= phi ? limitar01(std::min(th, phi - th) * grau * d + 0.5) * banda : 0.0;
        const double cob = std::max(corpo, tampas);
        // pintar tests the coverage as a float too; a double so small that it becomes 0 paints
        // nothing and must not widen the region.
        if (!(static_cast<float>(cob) > 0)) continue;
        // Caps reach into the gap past 270 degrees: beyond 315 the pixel belongs to the start and
        // takes its colour, before that to the tip. The limit n keeps the end cap at the tip's
        // colour.
        double f = th <= 270 ? th / 270 : (th > 315 ? 0 : n);
        f = limitar01(std::min(f, n));
        pintar(arco.pixels[y * s + x],
               Tinta(pedido.vivo ? gradiente_vivo(f) : misturar(pal.cores[11], pal.cores[12], f)), cob);
        ocupar(ocupada, x, y);
      }
    if (ocupada.x0 < ocupada.x1) {
      // Pixels of the arc and of its glow outside their regions are zero,
      // and compositing zero leaves the canvas as it was.
      Tela& brilho = r.brilho;
      const Regiao fora = desfocar_em(arco, float(0.032 * S), brilho, r.meio, ocupada);
      compor_regiao(tela, brilho, fora, pedido.vivo ? 1.0f : 0.35f);
      // A second pass over the same glow strengthens it: an alpha of 0.5 becomes 0.75. The arc
      // goes on last, above its glow.
      if (pedido.vivo && tema != tema_claro) compor_regiao(tela, brilho, fora, 1.0f);
      compor_regiao(tela, arco, ocupada, 1.0f);
    }
  }

  const double e = 0.3 * S;
  std::optional<Ponto2> marca;
  double rm = 0, rm_dentro = 0;
  if (pedido.pot) {
    const double a = (135 + 270 * limitar01(*pedido.pot / 127.0)) * grau;
    marca = Ponto2{C + R * std::cos(a), C + R * std::sin(a)};
    rm = 0.85 * w;
    // The outline is at least a pixel wide. With the narrowest band, w = 1.5, the radii are 1.275
    // and 0.275, so the inner disc does not vanish.
    rm_dentro = rm - std::max(0.32 * w, 1.0);
  }
  const bool ponteiro = s > 100;
  const double fim = (135 + phi) * grau, espessura = std::max(0.018 * S, 1.6);
  const Ponto2 p0{C + 0.7 * e * std::cos(fim), C + 0.7 * e * std::sin(fim)};
  const Ponto2 p1{C + 0.9 * e * std::cos(fim), C + 0.9 * e * std::sin(fim)};
  const Tinta marca_fora(cor(pal.cores[10])), marca_dentro(cor(pal.cores[9])), sombra_botao(cor(pal.cores[3]));
  const Tinta corpo_botao(cor(pal.cores[6])), linha(cor(pal.cores[pedido.vivo ? 7 : 8]));
  // The line's segment covers nothing outside this box.
  const Regiao perto_linha = ponteiro ? em_volta((p0.x + p1.x) / 2, (p0.y + p1.y) / 2,
                                                 comprimento(p1.x - p0.x, p1.y - p0.y) / 2 + espessura / 2, s)
                                      : Regiao{};
  auto botao_e_marca = [&](size_t x, size_t y, const Tinta& face) {
    const double px = x + 0.5, py = y + 0.5, d = comprimento(px - C, py - C);
    PixelTela& p = px_de(x, y);
    if (marca) {
      const double m = cobertura_disco(px, py, marca->x, marca->y, rm);
      pintar(p, marca_fora, m);
      pintar(p, marca_dentro, std::min(m, cobertura_disco(px, py, marca->x, marca->y, rm_dentro)));
    }
    // The shadow's radius is 0.33 * S, the one the knob's region below is built from; a wider
    // shadow needs a wider region there, or it gets cut off.
    pintar(p, sombra_botao, limitar01(0.03 * S + e - d + 0.5));
    const double botao = limitar01(e - d + 0.5);
    pintar(p, corpo_botao, botao);
    pintar(p, face, std::min(botao, limitar01(e - 1 - d + 0.5)));
    if (x >= perto_linha.x0 && x < perto_linha.x1 && y >= perto_linha.y0 && y < perto_linha.y1)
      pintar(p, linha, limitar01(espessura / 2 - distancia_segmento(px, py, p0, p1) + 0.5));
  };
  // Only the knob's disc (whose line lies inside it) and the pot's mark
  // cover anything; each pixel of either gets all of the pass.
  const Regiao botao = em_volta(C, C, 0.33 * S, s);
  const Regiao marcador = marca ? em_volta(marca->x, marca->y, rm, s) : Regiao{s, s, 0, 0};
  for (size_t y = std::min(botao.y0, marcador.y0); y < std::max(botao.y1, marcador.y1); ++y) {
    const double py = y + 0.5;
    const Tinta face(misturar(pal.cores[4], pal.cores[5], limitar01((py - C + e) / (2 * e))));
    const bool no_botao = y >= botao.y0 && y < botao.y1, na_marca = y >= marcador.y0 && y < marcador.y1;
    size_t a0 = no_botao ? botao.x0 : s, a1 = no_botao ? botao.x1 : 0;
    size_t b0 = na_marca ? marcador.x0 : s, b1 = na_marca ? marcador.x1 : 0;
    // Spans that overlap or touch become one, because a pixel visited twice would have its soft
    // edges blended twice. [30, 110) and [100, 120) give [30, 120); with a gap between them both
    // loops run.
    if (a0 < a1 && b0 < b1 && b0 <= a1 && a0 <= b1) a0 = std::min(a0, b0), a1 = std::max(a1, b1), b0 = b1 = 0;
    for (size_t x = a0; x < a1; ++x) botao_e_marca(x, y, face);
    for (size_t x = b0; x < b1; ++x) botao_e_marca(x, y, face);
  }

  if (tema == tema_pravex) clarear_escuros(tela);
  // tela refers into the scratch, so the bytes are taken before the scratch is let go.
  ImagemRgba img = imagem_para_ui(tela);
  // Rings of the common sizes reuse the buffers; a larger one lets its go.
  if (s > tamanho_rascunho) r = Rascunho{};
  return img;
}

ImagemRgba desenhar_deslizante(uint8_t tema, const PedidoVolume& pedido) {
  const PaletaGrafico pal = paleta_grafico(tema);
  size_t wl = 44, hl = 88;
  if (pedido.tamanho == 140) wl = 60, hl = 138;
  if (pedido.tamanho == 240) wl = 84, hl = 204;
  const double W = wl, H = hl, X = W / 2, k = 0.065 * H;
  // k is half the knob's height, so the knob stays on the canvas at both ends. E is the level's
  // position: at height 88 the track runs from 6.72 to 81.28, and level 64 gives E = 43.7.
  const double y0 = 1 + k, y1 = H - k - 1, T = y1 - y0;
  const double n = limitar01(pedido.nivel / 127.0), E = y1 - n * T;
  const bool vivo_solto = pedido.vivo && !pedido.mudo;
  Tela tela(wl, hl);

  // Ticks and the track.
  const double meio = (y0 + y1) / 2, ht = 0.065 * W;
  for (size_t y = 0; y < hl; ++y)
    for (size_t x = 0; x < wl; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      double risco = 0;
      for (int i = 0; i <= 10; ++i) {
        // A tick between two rows is shared by distance: at y = 44.2 the rows centred on 43.5 and
        // 44.5 get 0.3 and 0.7.
        const double v = limitar01(1 - std::abs(py - (y1 - i * T / 10)));
        if (v <= 0) continue;
        const double comp = (i % 5 == 0) ? 0.13 * W : 0.08 * W, a = 0.135 * W;
        const double h =
            std::max(cobertura_horizontal(x, X + a, X + a + comp), cobertura_horizontal(x, X - a - comp, X - a));
        risco = std::max(risco, v * h);
      }
      misturar(tela, x, y, cor(pal.cores[2]), risco);
      misturar(tela, x, y, cor(pal.cores[2]), cobertura_retangulo(px, py, X, meio, ht, T / 2 + ht, ht));
      misturar(tela, x, y, cor(pal.cores[3]),
               cobertura_retangulo(px, py, X, meio, ht - 1, T / 2 + ht - 1, std::max(ht - 1, 0.0)));
    }

  if (n > 0) {
    Tela fill(wl, hl);
    const double hf = 0.0416 * W;
    for (size_t y = 0; y < hl; ++y) {
      // Colour follows the height on the track, not the level: the bar is painted in full and cut
      // later, so a row keeps its colour as the level moves.
      const double py = y + 0.5, h = limitar01((y1 - py) / std::max(T, 1.0));
      CorRgb c;
      if (pedido.mudo)
        c = tema == tema_claro ? CorRgb{240, 160, 175} : CorRgb{110, 60, 78};
      else if (pedido.vivo)
        c = gradiente_vivo(h);
      else
        c = misturar(pal.cores[11], pal.cores[12], h);
      for (size_t x = 0; x < wl; ++x)
        misturar(fill, x, y, c, cobertura_retangulo(x + 0.5, py, X, meio, hf, T / 2 + hf, hf));
    }
    if (vivo_solto) {
      Tela brilho = desfocar(fill, float(0.08 * W));
      for (PixelTela& p : brilho.pixels) p.r *= 0.7f, p.g *= 0.7f, p.b *= 0.7f, p.a *= 0.7f;
      compor_linha(brilho.pixels, fill.pixels, 1.0f);
      fill = std::move(brilho);
    }
    // The cut follows the blur, so the glow ends at the level too. Floor keeps the level's partial
    // row: E = 43.7 clears rows 0 to 42, and the knob, centred on E, later lies over the straight
    // edge.
    const size_t corte = std::min(numeros::saturar<size_t>(std::floor(std::max(E, 0.0))), hl);
    std::fill(fill.pixels.begin(), fill.pixels.begin() + static_cast<std::ptrdiff_t>(corte * wl), PixelTela{});
    compor_linha(tela.pixels, fill.pixels, 1.0f);
  }

  if (pedido.pot) {
    const double yp = y1 - limitar01(*pedido.pot / 127.0) * T, cx = 0.058 * W, m = 0.07 * W;
    const Ponto2 a{cx - m, yp - m}, b{cx + m, yp}, c{cx - m, yp + m};
    auto dentro = [&](double sx, double sy) {
      auto lado = [&](Ponto2 p, Ponto2 q) { return (sy - p.y) * (q.x - p.x) - (sx - p.x) * (q.y - p.y); };
      const double l1 = lado(a, b), l2 = lado(b, c), l3 = lado(c, a);
      return (l1 >= 0 && l2 >= 0 && l3 >= 0) || (l1 <= 0 && l2 <= 0 && l3 <= 0);
    };
    // Sixteen samples in a 4 x 4 grid per pixel; 8 of them inside give a coverage of 0.5.
    constexpr double desvios[] = {-0.375, -0.125, 0.125, 0.375};
    for (size_t y = 0; y < hl; ++y)
      for (size_t x = 0; x < wl; ++x) {
        int dentro_n = 0;
        for (double oy : desvios)
          for (double ox : desvios) dentro_n += dentro(x + 0.5 + ox, y + 0.5 + oy);
        misturar(tela, x, y, cor(pal.cores[9]), dentro_n / 16.0);
      }
  }

  // The knob: its shadow, body, inset face and line.
  const double hx = 0.33 * W;
  // The shadow needs a canvas of its own, as the blur must not reach the parts already drawn.
  Tela sombra(wl, hl);
  for (size_t y = 0; y < hl; ++y)
    for (size_t x = 0; x < wl; ++x)
      misturar(sombra, x, y, {0, 0, 0}, cobertura_retangulo(x + 0.5, y + 0.5, X, E + 1.5, hx, k, 3) * 140 / 255);
  compor_linha(tela.pixels, desfocar(sombra, 1.5f).pixels, 1.0f);
  // The gradient at n is the bar's colour at height E, so the line matches the bar where it ends.
  const CorRgb cor_linha = vivo_solto ? gradiente_vivo(n) : cor(pal.cores[8]);
  for (size_t y = 0; y < hl; ++y)
    for (size_t x = 0; x < wl; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      misturar(tela, x, y, cor(pal.cores[6]), cobertura_retangulo(px, py, X, E, hx, k, 3));
      // 0.13 * H is twice k, so the face shades over the knob's full height.
      misturar(tela, x, y, misturar(pal.cores[4], pal.cores[5], limitar01((py - (E - k)) / std::max(0.13 * H, 1.0))),
               cobertura_retangulo(px, py, X, E, hx - 1, k - 1, 2));
      misturar(tela, x, y, cor_linha,
               limitar01(1.25 - std::abs(py - E)) * cobertura_horizontal(x, X - 0.2112 * W, X + 0.2112 * W));
    }
  return imagem_para_ui(tela);
}

}  // namespace graficos
