// Media buttons, knobs, card glows and the smaller pictures of the window.
#include "nucleo/graficos/desenhos.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nucleo/graficos/formas.h"

namespace graficos {

namespace {

CorRgb cor(Rgb8 c) { return {float(c[0]), float(c[1]), float(c[2])}; }

void misturar(Tela& t, size_t x, size_t y, CorRgb c, double cobertura) {
  if (cobertura > 0) misturar_pixel(t, x, y, c, static_cast<float>(cobertura));
}

// Visits the pixels row by row and gives f both the indices, for writing, and the pixel's centre,
// which the coverage functions measure from.
template <typename F>
void para_cada(Tela& t, F&& f) {
  for (size_t y = 0; y < t.altura; ++y)
    for (size_t x = 0; x < t.largura; ++x) f(x, y, x + 0.5, y + 0.5);
}

// Glyph coverage of a media button: the largest of its shapes.
double cobertura_glifo(BotaoMidia tipo, double px, double py, double c, double g) {
  // Takes a bar by its edges, while cobertura_retangulo wants centre and half sizes: x0 = 2 and x1
  // = 6 become centre 4 and half width 2.
  auto barra = [&](double x0, double x1, double y0, double y1, double r) {
    return cobertura_retangulo(px, py, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, r);
  };
  switch (tipo) {
    case BotaoMidia::tocar:
      // Corners at -0.43, -0.43 and +0.84 g put the centroid almost exactly on c, so the triangle
      // looks centred in its disc. All three triangles list their corners clockwise on screen;
      // keep that order, as the coverage is built from signed edge distances.
      return cobertura_triangulo(px, py, {c - 0.43 * g, c - 0.72 * g}, {c + 0.84 * g, c}, {c - 0.43 * g, c + 0.72 * g});
    case BotaoMidia::pausar:
      return std::max(barra(c - 0.49 * g, c - 0.15 * g, c - 0.65 * g, c + 0.65 * g, 0.119 * g),
                      barra(c + 0.15 * g, c + 0.49 * g, c - 0.65 * g, c + 0.65 * g, 0.119 * g));
    case BotaoMidia::proxima:
      // The bar begins at x = c + 0.5 g, right where the triangle's tip ends. Taking the maximum
      // keeps the pixels they share from counting twice.
      return std::max(
          cobertura_triangulo(px, py, {c - 0.5 * g, c - 0.6 * g}, {c + 0.5 * g, c}, {c - 0.5 * g, c + 0.6 * g}),
          barra(c + 0.5 * g, c + 0.74 * g, c - 0.6 * g, c + 0.6 * g, 0.096 * g));
    case BotaoMidia::anterior:
      return std::max(
          cobertura_triangulo(px, py, {c + 0.5 * g, c - 0.6 * g}, {c + 0.5 * g, c + 0.6 * g}, {c - 0.5 * g, c}),
          barra(c - 0.74 * g, c - 0.5 * g, c - 0.6 * g, c + 0.6 * g, 0.096 * g));
  }
  return 0;
}

// Moves the pixel towards a translucent colour by the coverage (the
// overlay's blend), used where a fill must replace a border under it.
void substituir(Tela& t, size_t x, size_t y, ui::Cor c, double cobertura) {
  // The colour goes in as straight 0..255 values; aproximar_pixel premultiplies it and moves the
  // alpha too, so coverage 1 discards whatever was there.
  aproximar_pixel(t.pixels, y * t.largura + x, {float(c.r), float(c.g), float(c.b), float(c.a)},
                  static_cast<float>(cobertura));
}

// Splits v, written 0xRRGGBB, and passes it through cor_clara for the theme; the alpha is attached
// afterwards, unchanged.
ui::Cor clara(uint8_t tema, uint32_t v, uint8_t alfa = 255) {
  const Rgb8 c = cor_clara(tema, {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  return {c[0], c[1], c[2], alfa};
}

}  // namespace

// Play and pause are built from back to front: blurred disc, sharp disc, soft highlight, glyph.
// The other two have at most a tinted disc behind the glyph. All sizes are fractions of tamanho,
// so the picture scales as a whole.
ImagemRgba desenhar_botao_midia(BotaoMidia tipo, uint32_t tamanho, Rgb8 k, std::optional<Destaque> destaque) {
  const double s = tamanho, c = s / 2;
  Tela tela(tamanho, tamanho);
  double g;
  if (tipo == BotaoMidia::tocar || tipo == BotaoMidia::pausar) {
    const double D = 0.4 * s;
    Tela disco(tamanho, tamanho);
    para_cada(disco, [&](size_t x, size_t y, double px, double py) {
      // f runs from 0 at the disc's left edge to 1 at its right edge, taking the colour from (61,
      // 123, 255) to (140, 82, 255).
      const double f = limitar01((px - c + D) / (2 * D));
      misturar(disco, x, y, {float(61 + 79 * f), float(123 - 41 * f), 255.0f}, cobertura_disco(px, py, c, c, D));
    });
    // The blur must go down before the sharp disc, which then hides all of it but the halo outside
    // the edge. For these buttons only the presence of destaque matters, as it lifts the halo from
    // 0.55 to full opacity.
    compor_linha(tela.pixels, desfocar(disco, float(0.07 * s)).pixels, destaque ? 1.0f : 0.55f);
    compor_linha(tela.pixels, disco.pixels, 1.0f);
    Tela brilho(tamanho, tamanho);
    para_cada(brilho, [&](size_t x, size_t y, double px, double py) {
      // An ellipse centred half a radius above the middle. Its normalised distance is scaled by
      // the short half axis, 0.4 D, to come back to roughly pixels for the edge; the alpha peaks
      // at 26/255.
      const double ex = (px - c) / (0.74 * D), ey = (py - c + 0.5 * D) / (0.4 * D);
      misturar(brilho, x, y, cor(k), limitar01((1 - std::sqrt(ex * ex + ey * ey)) * 0.4 * D + 0.5) * 26 / 255);
    });
    compor_linha(tela.pixels, desfocar(brilho, float(0.02 * s)).pixels, 1.0f);
    g = 0.42 * D;
  } else {
    if (destaque)
      para_cada(tela, [&](size_t x, size_t y, double px, double py) {
        misturar(tela, x, y, cor(destaque->cor), cobertura_disco(px, py, c, c, 0.4 * s) * destaque->forca);
      });
    // Bare glyphs are a little larger than those in a disc: for tamanho 100 g is 19.2 here and
    // 16.8 above.
    g = 0.48 * 0.4 * s;
  }
  para_cada(tela, [&](size_t x, size_t y, double px, double py) {
    misturar(tela, x, y, cor(k), cobertura_glifo(tipo, px, py, c, g));
  });
  // The conversion divides colour by alpha, so every layer has to stay premultiplied up to this
  // point.
  return imagem_para_ui(tela);
}

ImagemRgba desenhar_puxador(uint32_t tamanho, bool aceso) {
  const double s = tamanho;
  Tela sombra(tamanho, tamanho);
  para_cada(sombra, [&](size_t x, size_t y, double px, double py) {
    // The shadow has the knob's radius but sits 0.04 s lower, so more of it shows below the knob
    // than above.
    misturar(sombra, x, y, {0, 0, 0}, cobertura_disco(px, py, 0.5 * s, 0.54 * s, 0.38 * s) * 140 / 255);
  });
  Tela tela = desfocar(sombra, float(0.05 * s));
  const CorRgb fora = aceso ? CorRgb{140, 82, 255} : CorRgb{90, 92, 120};
  const CorRgb dentro = aceso ? CorRgb{245, 245, 252} : CorRgb{150, 152, 172};
  para_cada(tela, [&](size_t x, size_t y, double px, double py) {
    misturar(tela, x, y, fora, cobertura_disco(px, py, 0.5 * s, 0.5 * s, 0.38 * s));
    // Painted over the outer disc, leaving a ring 0.12 s wide: for tamanho 50, radii 19 and 13
    // leave 6 pixels.
    misturar(tela, x, y, dentro, cobertura_disco(px, py, 0.5 * s, 0.5 * s, 0.26 * s));
  });
  return imagem_para_ui(tela);
}

// Blurs the card's shape into two glows and cuts both with a mask that is 1 outside the card and
// falls to 0 inside it. The result stays a premultiplied canvas so that callers can paint on it
// before converting.
Tela desenhar_cartao(uint32_t a, uint32_t b, double r, uint32_t m, uint8_t tema) {
  const size_t w = size_t{a} + 2 * m, h = size_t{b} + 2 * m;
  const double cx = w / 2.0, cy = h / 2.0;
  Tela forma(w, h), dentro(w, h);
  para_cada(forma, [&](size_t x, size_t y, double px, double py) {
    const size_t i = y * w + x;
    forma.pixels[i].a = float(cobertura_retangulo(px, py, cx, cy, a / 2.0, b / 2.0, r));
    // Inset by one pixel, with the radius reduced alike to keep the edges parallel; the maximum
    // stops a radius below 1 from going negative. Only alpha is filled, since the blur and the
    // shadow read nothing else.
    dentro.pixels[i].a = float(cobertura_retangulo(px, py, cx, cy, a / 2.0 - 1, b / 2.0 - 1, std::max(r - 1, 0.0)));
  });
  const Tela borrada = desfocar(dentro, 0.7f);
  std::vector<float> mascara(w * h);
  for (size_t i = 0; i < mascara.size(); ++i) mascara[i] = 1 - borrada.pixels[i].a;
  Tela tela(w, h);
  const bool claro = tema == tema_claro;
  // The wide glow. The blur's sigma is the factor times the margin, so m = 16 gives 5.76 pixels
  // here and 1.76 for the tight glow that follows.
  desenhar_sombra(forma, float(m), w, h, mascara, claro ? CorRgb{138, 104, 255} : CorRgb{116, 66, 255}, 0.36f,
                  claro ? 0.589f : 0.95f, tela.pixels);
  // Opacity may exceed 1: desenhar_sombra clamps the product before applying the mask, so at 1.25
  // a blurred alpha of 0.8 or more is already full.
  desenhar_sombra(forma, float(m), w, h, mascara, claro ? CorRgb{158, 126, 255} : CorRgb{178, 134, 255}, 0.11f,
                  claro ? 0.775f : 1.25f, tela.pixels);
  return tela;
}

ImagemRgba desenhar_cartao_mascarado(uint32_t a, uint32_t b, double r, uint32_t m, uint8_t tema) {
  Tela tela = desenhar_cartao(a, b, r, m, tema);
  const double cx = tela.largura / 2.0, cy = tela.altura / 2.0;
  para_cada(tela, [&](size_t x, size_t y, double px, double py) {
    // Cut at the card's full size, unlike the inset mask in desenhar_cartao, so the glow left
    // along the card's edge goes too. The pixels are premultiplied, hence all four channels are
    // scaled.
    const float k = float(1 - cobertura_retangulo(px, py, cx, cy, a / 2.0, b / 2.0, r));
    PixelTela& p = tela.pixels[y * tela.largura + x];
    p.r *= k, p.g *= k, p.b *= k, p.a *= k;
  });
  return imagem_para_ui(tela);
}

ImagemRgba desenhar_cartao_lateral(uint32_t q, uint8_t tema) {
  Tela tela = desenhar_cartao(q, 46, 10, 16, tema);
  const double cx = tela.largura / 2.0, cy = tela.altura / 2.0, Q = q;
  if (tema == tema_pravex) {
    Tela mapa(tela.largura, tela.altura);
    para_cada(mapa, [&](size_t x, size_t y, double px, double py) {
      // The inverse of the card inset by 1.6 pixels on every side (42.8 = 46 - 3.2, 8.4 = 10 -
      // 1.6). Once blurred it is an inner glow, strongest at the edge and fading inwards.
      mapa.pixels[y * mapa.largura + x].a =
          float(1 - cobertura_retangulo(px, py, cx, cy, (Q - 3.2) / 2, 42.8 / 2, 8.4));
    });
    mapa = desfocar(mapa, 5.0f);
    para_cada(tela, [&](size_t x, size_t y, double px, double py) {
      const double t = cobertura_retangulo(px, py, cx, cy, Q / 2, 23, 10);
      if (t <= 0) return;
      // The card starts at column 16, the margin, so u is 0 there and 1 at its last column, 16 + Q
      // - 1.
      const double u = limitar01((x - 16.0) / (Q - 1));
      misturar(tela, x, y, {float(112 - 34 * u), float(48 - 6 * u), float(188 - 10 * u)}, (185 - 55 * u) / 255 * t);
      const double brilho = mapa.pixels[y * mapa.largura + x].a;
      // The cap is reached where brilho is about 0.53, which flattens the glow near the edge; the
      // factor t keeps it inside the card.
      misturar(tela, x, y, {172, 108, 255}, std::min(1.1 * brilho, 150.0 / 255) * t);
      // Outer coverage minus that of the card inset by one pixel leaves a one-pixel border.
      misturar(tela, x, y, {170, 108, 255}, limitar01(t - cobertura_retangulo(px, py, cx, cy, Q / 2 - 1, 22, 9)));
    });
  } else {
    const ui::Cor borda = clara(tema, 0x8060f4), fundo = clara(tema, 0x282054);
    para_cada(tela, [&](size_t x, size_t y, double px, double py) {
      // Here the border is a whole card, and the opaque fill, one pixel smaller, covers all but
      // its rim.
      misturar(tela, x, y, {float(borda.r), float(borda.g), float(borda.b)},
               cobertura_retangulo(px, py, cx, cy, Q / 2, 23, 10));
      misturar(tela, x, y, {float(fundo.r), float(fundo.g), float(fundo.b)},
               cobertura_retangulo(px, py, cx, cy, Q / 2 - 1, 22, 9));
    });
  }
  return imagem_para_ui(tela);
}

ImagemRgba desenhar_botao_redondo(uint8_t tema, bool destaque) {
  // Border and fill by theme and accent; wb is the border's width.
  ui::Cor borda, fundo;
  if (tema == tema_pravex) {
    borda = destaque ? ui::Cor{150, 115, 255, 255} : ui::Cor{190, 180, 255, 62};
    fundo = destaque ? ui::Cor{124, 92, 255, 80} : ui::Cor{190, 180, 255, 24};
  } else {
    borda = clara(tema, destaque ? 0x7c5cff : 0x30324c);
    fundo = clara(tema, destaque ? 0x2c2260 : 0x1b1c2c);
  }
  const double wb = destaque ? 2 : 1, c = 28;
  Tela tela(56, 56);
  if (destaque) {
    Tela brilho(56, 56);
    para_cada(brilho, [&](size_t x, size_t y, double px, double py) {
      misturar(brilho, x, y, {140, 82, 255}, cobertura_retangulo(px, py, c, c, 18, 18, 10) * 150 / 255);
    });
    // The blurred glow becomes the canvas itself, so it has to be in place before the button is
    // drawn.
    tela = desfocar(brilho, 4.5f);
  }
  para_cada(tela, [&](size_t x, size_t y, double px, double py) {
    substituir(tela, x, y, borda, cobertura_retangulo(px, py, c, c, 18, 18, 10));
    // Replacing, not blending, keeps the border out of the fill: in the idle product theme the
    // inside ends at alpha 24, where stacking 24 over 62 would give about 80. With the accent it
    // also clears the glow from under the translucent fill.
    substituir(tela, x, y, fundo, cobertura_retangulo(px, py, c, c, 18 - wb, 18 - wb, std::max(10 - wb, 0.0)));
  });
  return imagem_para_ui(tela);
}

ImagemRgba desenhar_moldura_tracejada(uint32_t largura, uint32_t altura, bool variante) {
  Tela tela(largura, altura);
  const double W = largura, H = altura;
  const double tinta = variante ? 34.0 / 255 : 14.0 / 255;
  para_cada(tela, [&](size_t x, size_t y, double px, double py) {
    misturar(tela, x, y, {140, 107, 255},
             cobertura_retangulo(px, py, W / 2, H / 2, (W - 2) / 2, (H - 2) / 2, 14) * tinta);
  });
  const CorRgb traco = variante ? CorRgb{165, 140, 255} : CorRgb{130, 120, 190};
  const float forca = variante ? 0.902f : 0.588f;
  // Dashes 9 pixels long every 14, 15 pixels clear of each corner.
  auto tracar = [](uint32_t p) { return (p - 15) % 14 <= 8; };
  // The sizes are unsigned: the guard keeps altura - 2 from wrapping, and p + 15 < largura, unlike
  // a subtraction, holds for narrow pictures, which simply get no dashes.
  if (altura >= 3)
    for (uint32_t p = 15; p + 15 < largura; ++p)
      if (tracar(p)) {
        // For largura 60, p runs from 15 to 44 and the dashes are 15 to 23, 29 to 37 and a last
        // one cut short at 43 to 44.
        misturar_pixel(tela, p, 1, traco, forca);
        misturar_pixel(tela, p, altura - 2, traco, forca);
      }
  if (largura >= 3)
    for (uint32_t p = 15; p + 15 < altura; ++p)
      if (tracar(p)) {
        misturar_pixel(tela, 1, p, traco, forca);
        misturar_pixel(tela, largura - 2, p, traco, forca);
      }
  return imagem_para_ui(tela);
}

ImagemRgba desenhar_brilho_tema() {
  Tela tela(34, 34);
  para_cada(tela, [&](size_t x, size_t y, double px, double py) {
    misturar(tela, x, y, {0x96, 0x5a, 0xff}, cobertura_disco(px, py, 17, 17, 8.16) * 220 / 255);
  });
  // No sharp shape is put back on top, so the picture is the blur alone.
  return imagem_para_ui(desfocar(tela, 4.42f));
}

ImagemRgba desenhar_contorno_pilula(uint32_t largura, uint32_t altura) {
  // 120 x 32 gives radius 16, so the ends are half circles. The callee limits the radius again
  // after clamping the sizes.
  return desenhar_contorno_arredondado(largura, altura, std::min(largura, altura) / 2.0);
}

ImagemRgba desenhar_contorno_arredondado(uint32_t largura, uint32_t altura, double raio) {
  // A zero size becomes 1 and a large one is cut, so the picture can differ from the size asked
  // for; read the size from the result.
  largura = std::clamp<uint32_t>(largura, 1, 1600);
  altura = std::clamp<uint32_t>(altura, 1, 200);
  Tela tela(largura, altura);
  const double W = largura, H = altura;
  // A radius that is not finite becomes the pill's, because NaN would pass through clamp
  // unchanged; a negative one gives square corners.
  const double r = std::isfinite(raio) ? std::clamp(raio, 0.0, std::min(W, H) / 2) : std::min(W, H) / 2;
  para_cada(tela, [&](size_t x, size_t y, double px, double py) {
    const double d = -distancia_retangulo(px, py, W / 2, H / 2, W / 2, H / 2, r);
    // d is negative inside, so the line is centred 0.6 pixels within the edge. Along a straight
    // side the outermost pixel has d = -0.5 and coverage 1, the next d = -1.5 and 0.2, the third
    // none.
    misturar(tela, x, y, {255, 255, 255}, limitar01(1.1 - std::abs(d + 0.6)));
  });
  return imagem_para_ui(tela);
}

ImagemRgba tingir(const ImagemRgba& imagem, Rgb8 cor, uint8_t alfa) {
  ImagemRgba r = imagem;
  for (size_t i = 0; i + 3 < r.pixels.size(); i += 4) {
    r.pixels[i] = cor[0];
    r.pixels[i + 1] = cor[1];
    r.pixels[i + 2] = cor[2];
    // Adding 127 rounds to the nearest: 200 scaled by 128 gives 100, and alfa 255 leaves the alpha
    // as it was. The product is computed as int, so it cannot overflow.
    r.pixels[i + 3] = static_cast<uint8_t>((r.pixels[i + 3] * alfa + 127) / 255);
  }
  return r;
}

}  // namespace graficos
