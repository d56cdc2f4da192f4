/*
 * Turns the widget's settings, a scale and optional bounds into the positions and sizes of the
 * rings, title and lyrics inside the window. Every size is derived from the scale; the extents of
 * the content around the anchor are then compared with the bounds, and if they are too large the
 * scale shrinks and the sizes are worked out again. Boxes are measured from the window's top left
 * corner, extents from the anchor. No state is kept between calls.
 */
#include "nucleo/widget/janela_layout.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"

namespace widget::janela {

namespace {

int64_t cortar(double r) { return numeros::saturar<int64_t>(r); }
int64_t metade_de(int64_t n) { return n / 2; }

}  // namespace

LayoutWidget calcular_layout(const modelo::ConfigWidget& c, double s, std::optional<Limites> limites) {
  // The scale is solved as if the style were "barras", so hiding the rings does not change the
  // widget's size. The inner call has another style and cannot recurse again.
  if (limites && c.estilo == "off") {
    auto barras = c;
    barras.estilo = "barras";
    s = calcular_layout(barras, s, limites).escala;
  }
  // alt 100 gives 0.6375 + 1.1 = 1.7375; alt 0 gives 1.1 and is raised to 1.12.
  const double k = std::max(c.alt / 100 * 0.75 * 0.85 + 1.1, 1.12);
  LayoutWidget l;
  double R = 0, O = 0;
  // By the end, m and D are the window's width and height, a the anchor's x, F its y, and L, P, B
  // and C the extents to the left, top, right and bottom, with P kept positive.
  int64_t F = 0, P = 0, C = 0, D = 0, L = 0, B = 0, m = 0, a = 0, v = 0, E = 0;
  for (int passada = 0; passada < 3; ++passada) {
    R = 85 * s;
    O = c.estilo == "off" ? 1.08 * R : k * R + 6;
    const double J = O + 12;
    F = cortar(std::max(2.35 * R, J));
    // Limits F to half the available height, but not below 30 * s + J, and never raises it. With
    // style "off", s = 1 and height 300, J is 103.8, the floor 133.8, and F becomes 150.
    if (limites) F = cortar(std::min(std::max(30 * s + J, limites->altura / 2), static_cast<double>(F)));
    v = c.titulo ? cortar(40 * s) : 0;
    E = cortar(0.55 * static_cast<double>(v) + O);
    P = cortar(O);
    if (c.titulo) {
      C = E + metade_de(v);
      D = std::max(F, E + metade_de(v) + 4);
    } else {
      C = P;
      D = F;
    }
    L = -P;
    B = P;
    l.tem_letra = c.letra;
    if (c.letra) {
      if (c.pos == "centro") {
        m = std::max(2 * F, cortar(520 * s));
        l.letra_x = 0;
        l.letra_y = F + v + P - cortar(14 * s);
        l.letra_largura = m;
        l.letra_altura = cortar(150 * s);
        l.letra_tamanho = cortar(24 * s);
        // fundo is measured from the window's top and C from the anchor at y = F, hence the
        // subtraction below. The last 30 * s of the lyrics box does not count as content.
        const int64_t fundo = l.letra_y + l.letra_altura;
        D = std::max(D + F, fundo);
        a = metade_de(m);
        L = -cortar(260 * s);
        B = cortar(260 * s);
        C = fundo - F - cortar(30 * s);
      } else {
        const int64_t V = cortar(430 * s);
        m = F + P + V;
        D = D + F;
        l.letra_y = 0;
        l.letra_largura = V;
        l.letra_altura = 2 * F;
        l.letra_tamanho = cortar(32 * s);
        if (c.pos == "esq") {
          l.letra_x = 0;
          a = P + V;
          // The outer 20 * s of the lyrics box is left out of the extent, here and on the other
          // side.
          L = cortar(20 * s) - (P + V);
          B = P;
        } else {
          l.letra_x = F + P;
          a = F;
          B = P + V - cortar(20 * s);
        }
      }
    } else {
      m = 2 * F;
      D = D + F;
      a = F;
    }
    // The title line is centred on the anchor and as wide as the visualiser
    // area, wider than the rings: it counts as content, so fitting and
    // clamping keep a long title inside the work area.
    if (c.titulo) {
      L = std::min(L, -F);
      B = std::max(B, F);
    }
    if (!limites) break;
    double razao = std::min(limites->largura / static_cast<double>(std::max<int64_t>(B - L, 1)),
                            limites->altura / static_cast<double>(std::max<int64_t>(P + C, 1)));
    if (std::isnan(razao)) razao = limites->largura / static_cast<double>(std::max<int64_t>(B - L, 1));
    // A ratio this close to 1 counts as fitting. Fixed terms such as 6 and 12 do not shrink with
    // s, so one correction may not be enough and the sizes are measured again.
    if (razao >= 0.999) break;
    s *= razao;
    if (passada == 2) break;
  }
  l.escala = s;
  l.raio = R;
  l.metade = F;
  l.metade_sem_ondas = cortar(std::min(O + 34 * s, static_cast<double>(F)));
  l.largura = m;
  l.altura = D;
  l.ancora_x = a;
  l.ancora_y = F;
  l.ext_esquerda = L;
  l.ext_topo = -P;
  l.ext_direita = B;
  l.ext_base = C;
  // Tested on v and not on c.titulo: at a tiny scale the height falls to 0 and the title is
  // reported as absent.
  l.tem_titulo = v != 0;
  if (l.tem_titulo) {
    l.titulo_x = a - F;
    l.titulo_y = F + E - metade_de(v);
    l.titulo_largura = 2 * F;
    l.titulo_altura = v;
  }
  return l;
}

}  // namespace widget::janela
