#pragma once
// Anti-aliased coverage of the shapes the procedural pictures are built from.
// Pixels are sampled at their centres (column + 0.5, row + 0.5); a coverage
// comes from the signed distance to the shape's edge, clamped to 0..1 around
// half a pixel.
#include <algorithm>
#include <cmath>
#include <numbers>

namespace graficos {

struct Ponto2 {
  double x = 0, y = 0;
};

inline double limitar01(double v) { return std::clamp(v, 0.0, 1.0); }

// Plain Euclidean length: the values here are pixel offsets, far from where
// std::hypot's care about overflow matters, and it is several times slower.
inline double comprimento(double x, double y) { return std::sqrt(x * x + y * y); }

// A disc of radius r at (cx, cy).
inline double cobertura_disco(double px, double py, double cx, double cy, double r) {
  return limitar01(r - comprimento(px - cx, py - cy) + 0.5);
}

// Signed distance, positive inside, from a rounded rectangle of half sizes
// (hx, hy) and corner radius r centred at (cx, cy).
inline double distancia_retangulo(double px, double py, double cx, double cy, double hx, double hy, double r) {
  const double qx = std::abs(px - cx) - hx + r, qy = std::abs(py - cy) - hy + r;
  return r - (comprimento(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0));
}

inline double cobertura_retangulo(double px, double py, double cx, double cy, double hx, double hy, double r) {
  return limitar01(distancia_retangulo(px, py, cx, cy, hx, hy, r) + 0.5);
}

// Angle of the gauges in degrees, 0..360: atan2 with rows growing
// downwards, minus 135, so that 0 is the lower left and 270 the lower right
// going clockwise over the top.
inline double angulo_medidor(double dx, double dy) {
  // atan2 lies in [-180, 180] degrees, so one wrap each way is the modulo.
  double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  if (a < 0) a += 360;
  a -= 135;
  if (a < 0) a += 360;
  return a;
}

// clamp(0.5 + the least signed distance to the three edges, 0, 1).
double cobertura_triangulo(double x, double y, Ponto2 a, Ponto2 b, Ponto2 c);

}  // namespace graficos
