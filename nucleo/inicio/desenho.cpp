/*
 * Renders small pictures by measuring, at pixel centres, the distance to a shape and turning it
 * into coverage over a one-pixel ramp, which smooths the edges. The frame and the pill share the
 * rounded-rectangle distance and write straight-alpha bytes directly. The curve takes another
 * path: amostrar_curva expands control points into a polyline, and desenhar_curva collects its
 * coverage before blending it onto a Tela. The functions share no state.
 */
#include "nucleo/inicio/desenho.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/graficos/tela.h"

namespace inicio {

namespace {

double limitar01(double x) { return std::clamp(x, 0.0, 1.0); }

// Limiting before the scaling keeps the result within 0 to 255, so the cast cannot wrap.
uint8_t byte_de(double x) { return static_cast<uint8_t>(numeros::arredondar_para<int32_t>(limitar01(x) * 255)); }

double distancia_segmento(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  const double comp2 = vx * vx + vy * vy;
  // Projects the point onto the line; limiting t afterwards measures to the nearer end when the
  // projection falls outside, giving round caps. A zero-length segment counts as a point.
  double t = comp2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / comp2 : 0;
  t = limitar01(t);
  return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

}  // namespace

double distancia_retangulo_arredondado(double px, double py, double cx, double cy, double hx, double hy, double r) {
  // The radius cannot exceed the shorter half-extent, nor go negative.
  r = std::max(0.0, std::min({r, hx, hy}));
  const double qx = std::abs(px - cx) - (hx - r);
  const double qy = std::abs(py - cy) - (hy - r);
  const double fora = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  // The first term measures outside the inner core and the second inside it. With half-extents 10
  // and r 4, the point 10 to the right of the centre gives 4 + 0 - 4 = 0, on the edge, and the
  // centre gives 0 - 6 - 4 = -10.
  return fora + std::min(std::max(qx, qy), 0.0) - r;
}

ImagemRgba moldura_edicao(uint32_t largura, uint32_t altura) {
  constexpr Rgb fundo{10, 8, 28}, borda{140, 107, 255};
  constexpr double opacidade_fundo = 150.0 / 255.0, raio = 14, faixa = 2;
  ImagemRgba img;
  img.largura = largura;
  img.altura = altura;
  img.pixels.assign(std::size_t{largura} * altura * 4, 0);
  const double cx = largura / 2.0, cy = altura / 2.0;
  // The shape is inset one pixel per side so its outer ramp fits in the picture; sides of 2 or
  // less leave it transparent.
  const double hx = (largura - 2.0) / 2.0, hy = (altura - 2.0) / 2.0;
  if (hx <= 0 || hy <= 0) return img;
  for (uint32_t y = 0; y < altura; ++y)
    for (uint32_t x = 0; x < largura; ++x) {
      const double dentro = -distancia_retangulo_arredondado(x + 0.5, y + 0.5, cx, cy, hx, hy, raio);
      const double externo = limitar01(dentro + 0.5);
      const double interno = limitar01(dentro - faixa + 0.5);
      // The band is the full shape minus the one shrunk by faixa. At depth 1 it is all border; at
      // depth 2, externo is 1 and interno 0.5, so border and fill get half each.
      const double a_borda = std::max(externo - interno, 0.0);
      const double a_fundo = interno * opacidade_fundo;
      const double a = a_borda + a_fundo;
      if (a <= 0) continue;
      uint8_t* p = &img.pixels[(std::size_t{y} * largura + x) * 4];
      // The weighted sum is premultiplied, and dividing by a restores straight alpha; the test
      // above rules out a zero divisor.
      for (int k = 0; k < 3; ++k) p[k] = byte_de((borda[k] * a_borda + fundo[k] * a_fundo) / 255.0 / a);
      p[3] = byte_de(a);
    }
  return img;
}

ImagemRgba contorno_pilula(uint32_t largura, uint32_t altura) {
  ImagemRgba img;
  img.largura = largura;
  img.altura = altura;
  img.pixels.assign(std::size_t{largura} * altura * 4, 255);
  const double r = std::min(largura, altura) / 2.0;
  for (uint32_t j = 0; j < altura; ++j)
    for (uint32_t i = 0; i < largura; ++i) {
      const double d = distancia_retangulo_arredondado(i + 0.5, j + 0.5, largura / 2.0, altura / 2.0, largura / 2.0,
                                                       altura / 2.0, r);
      // Full strength lies around 0.6 pixels inside the border. Alpha is half at d = 0 and d =
      // -1.2, and reaches 0 at d = 0.5.
      img.pixels[(std::size_t{j} * largura + i) * 4 + 3] = byte_de(0.5 - (std::abs(d + 0.6) - 0.6));
    }
  return img;
}

std::vector<std::pair<double, double>> amostrar_curva(const std::vector<std::pair<double, double>>& p) {
  std::vector<std::pair<double, double>> saida;
  const std::size_t n = p.size();
  if (n < 2) return p;
  std::vector<double> d(n - 1), m(n);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double h = p[k + 1].first - p[k].first;
    d[k] = h != 0 ? (p[k + 1].second - p[k].second) / h : 0;
  }
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  // A slope that changes sign marks a peak or valley, where a zero tangent prevents overshoot.
  for (std::size_t k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] > 0 ? (d[k - 1] + d[k]) / 2 : 0;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    // A level interval needs both tangents at 0 to stay level, and skipping it also avoids
    // dividing by d[k].
    if (d[k] == 0) {
      m[k] = m[k + 1] = 0;
      continue;
    }
    const double a = m[k] / d[k], b = m[k + 1] / d[k];
    const double s = a * a + b * b;
    // Tangents are limited to a circle of radius 3 in units of the slope. Slopes 5, 1, 7 give
    // tangents 3 and 4 around the middle interval; s is 25, tau 0.6, and they become 1.8 and 2.4.
    // The next interval reads the reduced m[k + 1], so the order matters.
    if (s > 9) {
      const double tau = 3 / std::sqrt(s);
      m[k] = tau * a * d[k];
      m[k + 1] = tau * b * d[k];
    }
  }
  constexpr int amostras = 12;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double h = p[k + 1].first - p[k].first;
    // Stops short of t = 1, since the next interval begins with that point; 9 points give 8 * 12 +
    // 1 = 97 samples.
    for (int i = 0; i < amostras; ++i) {
      const double t = static_cast<double>(i) / amostras, t2 = t * t, t3 = t2 * t;
      const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
      saida.emplace_back(p[k].first + t * h,
                         h00 * p[k].second + h10 * h * m[k] + h01 * p[k + 1].second + h11 * h * m[k + 1]);
    }
  }
  saida.push_back(p[n - 1]);
  return saida;
}

ImagemRgba desenhar_curva(uint32_t largura, uint32_t altura, const std::vector<std::pair<double, double>>& linha,
                          Rgb cor) {
  std::vector<float> cobertura(std::size_t{largura} * altura, 0.0f);
  // Coverage is full up to distance 1 and gone at 2, so a margin of 3 around the segment loses
  // nothing.
  constexpr double meia_largura = 2, folga = 3;
  for (std::size_t s = 0; s + 1 < linha.size(); ++s) {
    const auto [ax, ay] = linha[s];
    const auto [bx, by] = linha[s + 1];
    // NaN would pass through the clamp below and make the integer cast undefined.
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) continue;
    // Only the segment's bounding box, widened, is visited.
    const auto de = [](double v, uint32_t limite) {
      return static_cast<uint32_t>(std::clamp(std::floor(v), 0.0, static_cast<double>(limite)));
    };
    const uint32_t x0 = de(std::min(ax, bx) - folga, largura), x1 = de(std::max(ax, bx) + folga + 1, largura);
    const uint32_t y0 = de(std::min(ay, by) - folga, altura), y1 = de(std::max(ay, by) + folga + 1, altura);
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) {
        const double c = limitar01(meia_largura - distancia_segmento(x + 0.5, y + 0.5, ax, ay, bx, by));
        float& alvo = cobertura[std::size_t{y} * largura + x];
        // Taking the maximum, not the sum, keeps joints between segments from growing denser than
        // the line.
        alvo = std::max(alvo, static_cast<float>(c));
      }
  }
  Tela tela(largura, altura);
  const graficos::CorRgb c{static_cast<float>(cor[0]), static_cast<float>(cor[1]), static_cast<float>(cor[2])};
  for (uint32_t y = 0; y < altura; ++y)
    for (uint32_t x = 0; x < largura; ++x)
      graficos::misturar_pixel(tela, x, y, c, cobertura[std::size_t{y} * largura + x]);
  return graficos::imagem_para_ui(tela);
}

Rgb misturar(Rgb a, Rgb b, double t) {
  Rgb r{};
  // The channel difference is computed as int, so a falling channel works: 255 to 55 at 0.25 gives
  // 205.
  for (int k = 0; k < 3; ++k)
    r[k] = static_cast<uint8_t>(std::clamp(numeros::arredondar_para<int32_t>(a[k] + (b[k] - a[k]) * t), 0, 255));
  return r;
}

}  // namespace inicio
