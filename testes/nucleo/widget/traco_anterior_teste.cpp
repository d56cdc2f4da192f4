// Strokes drawn by tracar_linha equal, byte for byte, what the per-pixel
// path it replaced draws, over many random strokes of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "nucleo/comum/numeros.h"
#include "nucleo/widget/cobertura.h"

namespace {

// The previous implementation, kept as the reference: tracar_linha as it
// was before its pixels were gathered over the whole stroke (with the
// helpers it used), one row and one pixel at a time.
// The pixel square reaches at most this far from its centre.
constexpr double meia_diagonal = 0.70711;

// floor and ceil of values well inside the 64-bit range, without the
// library calls the baseline instruction set needs for std::floor.
double piso(double v) {
  const auto i = static_cast<double>(static_cast<int64_t>(v));
  return i > v ? i - 1 : i;
}
double teto(double v) {
  const auto i = static_cast<double>(static_cast<int64_t>(v));
  return i < v ? i + 1 : i;
}

uint8_t mul8(uint32_t a, uint32_t b) { return numeros::dividir_255(a * b); }

// White over the byte at pen alpha times coverage (clamped to 1; nothing
// for 0 or NaN), the coverage taken to the nearest of 0..255, halves up.
void pintar(uint8_t& d, double cobertura, uint8_t alfa) {
  if (!(cobertura > 0)) return;
  // Non-negative, so adding a half and truncating rounds halves up, the same
  // conversion the eight-pixel runs make.
  constexpr double meio = 0.5;
  const auto c = static_cast<uint32_t>(std::min(cobertura, 1.0) * 255 + meio);
  const uint8_t s = mul8(alfa, c);
  d = static_cast<uint8_t>(s + mul8(d, 255u - s));
}

// area_meio_plano for one normal, without branches: the square's area below
// a line is a sum of four clipped squares (the box spline of the two
// directions). The runs on a stroke's sides work the same sum out eight
// pixels at a time (pintar_lados); this is it for single pixels by the caps.
struct PerfilBorda {
  double e, a, b, k2;
  explicit PerfilBorda(double nx, double ny) {
    a = std::fabs(nx);
    b = std::fabs(ny);
    if (a < b) std::swap(a, b);
    // An axis-aligned edge is the limit of a slightly tilted one.
    b = std::max(b, 1e-3);
    e = (a + b) / 2;
    k2 = 1 / (2 * a * b);
  }
  double area(double fora) const {
    const double u = e - fora;
    // max(v, 0) as (v + |v|) / 2, which is exact, and the clamp to 0..1 the
    // same way.
    auto q = [](double v) {
      const double p = (v + std::fabs(v)) * 0.5;
      return p * p;
    };
    const double c = (q(u) - q(u - a) - q(u - b) + q(u - a - b)) * k2;
    const double c0 = (c + std::fabs(c)) * 0.5;
    return (c0 + 1 - std::fabs(c0 - 1)) * 0.5;
  }
};

// Eight pixels at a time in GCC's portable vectors: each clone compiles the
// same IEEE operations (SSE2 halves or AVX2), so the bytes do not depend on
// the machine. Single precision is plenty for a coverage byte: the distances
// are taken from the run's first pixel, so they stay within a few pixels.
// Everything is written out in the one function: a call passing these
// vectors would change the calling convention between the clones.
using V8f = float __attribute__((vector_size(32)));
using V8i = int32_t __attribute__((vector_size(32)));
using V8u = uint32_t __attribute__((vector_size(32)));

// Edge pixels on a stroke's straight sides, x in [de, ate): each one's
// coverage from its distance across the pen, as PerfilBorda::area gives it.
// A thin pen's rows hold a few of them, so they go eight at a time and not
// through a loop whose vector body a short row never reaches.
[[gnu::target_clones("avx2", "default")]] void pintar_lados(uint8_t* linha, int64_t de, int64_t ate, double atraves0,
                                                            double uy, double h, const PerfilBorda& perfil,
                                                            uint8_t alfa) {
  const auto passo = static_cast<float>(uy), meia = static_cast<float>(h);
  const auto e = static_cast<float>(perfil.e), a = static_cast<float>(perfil.a), b = static_cast<float>(perfil.b),
             k2 = static_cast<float>(perfil.k2);
  const V8f k = {0, 1, 2, 3, 4, 5, 6, 7};
  for (int64_t i = de; i < ate; i += 8) {
    const auto n = static_cast<int>(std::min<int64_t>(8, ate - i));
    const auto inicio = static_cast<float>(atraves0 - static_cast<double>(i) * uy);
    const V8f atraves = inicio - k * passo;
    // Past a + b the square is wholly inside: held there, the four squares
    // stay small and their difference exact enough in single precision.
    const V8f fundo = e - ((atraves < 0 ? -atraves : atraves) - meia);
    const V8f u = fundo < a + b ? fundo : a + b;
    // The box spline: four squares of the clipped distances.
    const V8f u0 = u > 0 ? u : 0, u1 = u - a > 0 ? u - a : 0, u2 = u - b > 0 ? u - b : 0,
              u3 = u - a - b > 0 ? u - a - b : 0;
    const V8f c = (u0 * u0 - u1 * u1 - u2 * u2 + u3 * u3) * k2;
    const V8f c0 = c > 0 ? c : 0;
    const V8f cobertura = c0 < 1 ? c0 : 1;
    // Rounded as pintar rounds, through signed integers: the instruction
    // sets before AVX-512 convert only those.
    const auto q = reinterpret_cast<V8u>(__builtin_convertvector(cobertura * 255 + 0.5f, V8i));
    const V8u t = q * alfa;
    const V8u s = (t + ((t + 128) >> 8) + 128) >> 8;
    V8u d = {};
    for (int j = 0; j < n; ++j) d[j] = linha[i + j];
    const V8u m = d * (255 - s);
    const V8u r = s + ((m + ((m + 128) >> 8) + 128) >> 8);
    for (int j = 0; j < n; ++j) linha[i + j] = static_cast<uint8_t>(r[j]);
  }
}

void tracar_linha_anterior(widget::mascaras::MascaraA8 m, double x0, double y0, double x1, double y1, double largura,
                           uint8_t alfa) {
  const double h = largura / 2;
  if (!(h > 0) || alfa == 0 || m.lado == 0) return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(h)) return;
  const double dx = x1 - x0, dy = y1 - y0, L = std::sqrt(dx * dx + dy * dy);
  // A degenerate line is its two caps: a dot.
  const double ux = L > 1e-9 ? dx / L : 1, uy = L > 1e-9 ? dy / L : 0;
  const double alcance = h + meia_diagonal;
  const double lado = static_cast<double>(m.lado);
  // Row indices, the far-off ends pulled onto the canvas before converting.
  const auto ya = static_cast<int64_t>(std::clamp(std::floor(std::min(y0, y1) - alcance), 0.0, lado));
  const auto yb = static_cast<int64_t>(std::clamp(std::ceil(std::max(y0, y1) + alcance), 0.0, lado));
  const double xa = std::max(std::floor(std::min(x0, x1) - alcance), 0.0);
  const double xb = std::min(std::ceil(std::max(x0, x1) + alcance), lado);
  // On the sides the boundary's normal is the pen's: full coverage starts
  // where the square's projection on it lies inside.
  const PerfilBorda perfil(ux, uy);
  const double cheio_lado = h - perfil.e;
  const double cheio_ponta = h - meia_diagonal;
  const uint8_t cheio = mul8(alfa, 255);
  // Along the pen and across it, for the centre of pixel x of a row whose
  // centre is py below y0: both move linearly with x, so each bound on them
  // is a stretch of x.
  struct Reta {
    double passo, inverso;
    explicit Reta(double p) : passo(p), inverso(std::fabs(p) < 1e-12 ? 0 : 1 / p) {}
    // Narrows [xi, xf) to the x with de <= inicio + passo * x <= ate.
    void limitar(double inicio, double de, double ate, double& xi, double& xf) const {
      if (inverso == 0) {
        if (inicio < de || inicio > ate) xf = xi;
        return;
      }
      double a = (de - inicio) * inverso, b = (ate - inicio) * inverso;
      if (a > b) std::swap(a, b);
      // Far outside the canvas either way: clamped before converting.
      xi = std::max(xi, teto(std::clamp(a, -1e9, 1e9)));
      xf = std::min(xf, piso(std::clamp(b, -1e9, 1e9)) + 1);
    }
  };
  const Reta atraves_x(-uy), longo_x(ux);
  // A pen this thin has at most a few full pixels across a row.
  const bool fina = largura <= 8;
  for (int64_t y = ya; y < yb; ++y) {
    const double py = static_cast<double>(y) + 0.5 - y0;
    const double longo0 = (0.5 - x0) * ux + py * uy, atraves0 = py * ux - (0.5 - x0) * uy;
    // The row's stretch within reach of the pen's line.
    double xi = xa, xf = xb;
    atraves_x.limitar(atraves0, -alcance, alcance, xi, xf);
    if (xi >= xf) continue;
    uint8_t* linha = m.bytes.data() + static_cast<size_t>(y) * m.lado;
    // Most rows of a thin stroke lie wholly away from its caps: one run of
    // the sides' formula paints them, full middle included.
    if (fina) {
      const double la = longo0 + xi * ux, lb = longo0 + (xf - 1) * ux;
      if (std::min(la, lb) >= meia_diagonal && std::max(la, lb) <= L - meia_diagonal) {
        pintar_lados(linha, static_cast<int64_t>(xi), static_cast<int64_t>(xf), atraves0, uy, h, perfil, alfa);
        continue;
      }
    }
    // Its fully covered middle, on the sides away from the caps.
    double ci = xf, cf = xf;
    if (cheio_lado > 0 && L > 2 * meia_diagonal) {
      ci = xi;
      atraves_x.limitar(atraves0, -cheio_lado, cheio_lado, ci, cf);
      longo_x.limitar(longo0, meia_diagonal, L - meia_diagonal, ci, cf);
      if (ci >= cf) ci = cf = xf;
    }
    auto borda = [&](int64_t i) {
      const auto x = static_cast<double>(i);
      const double ao_longo = longo0 + x * ux, atraves = atraves0 - x * uy;
      double cobertura;
      if (ao_longo >= 0 && ao_longo <= L) {
        const double d = std::fabs(atraves);
        cobertura = d <= cheio_lado ? 1 : perfil.area(d - h);
        if (ao_longo < meia_diagonal || ao_longo > L - meia_diagonal) {
          // Near an end the cap's circle may cover more of the square.
          const double ex = ao_longo < L / 2 ? 0 : L;
          const double qx = ao_longo - ex, r = std::sqrt(qx * qx + atraves * atraves);
          if (r > 1e-9 && cobertura < 1) {
            const double nx = (qx * ux - atraves * uy) / r, ny = (qx * uy + atraves * ux) / r;
            cobertura = std::max(cobertura, widget::mascaras::area_curva(r - h, nx, ny, 1 / h));
          }
        }
      } else {
        const double qx = ao_longo < 0 ? ao_longo : ao_longo - L, r = std::sqrt(qx * qx + atraves * atraves);
        if (r >= alcance) return;
        if (r <= cheio_ponta) {
          cobertura = 1;
        } else {
          const double nx = (qx * ux - atraves * uy) / r, ny = (qx * uy + atraves * ux) / r;
          cobertura = widget::mascaras::area_curva(r - h, nx, ny, 1 / h);
        }
      }
      pintar(linha[i], cobertura, alfa);
    };
    // The stretch away from the caps, where an edge pixel only needs its
    // distance across: a shallow stroke's rows are mostly that, and only the
    // few pixels by its two ends take the caps' general path.
    double mi = xf, mf = xf;
    if (L > 2 * meia_diagonal) {
      mi = xi;
      longo_x.limitar(longo0, meia_diagonal, L - meia_diagonal, mi, mf);
      if (mi >= mf) mi = mf = xf;
    }
    if (ci >= cf) ci = cf = mf;
    // All six lie in xi..xf, in order, within 0..lado.
    const auto i0 = static_cast<int64_t>(xi), i1 = static_cast<int64_t>(mi), i2 = static_cast<int64_t>(ci),
               i3 = static_cast<int64_t>(cf), i4 = static_cast<int64_t>(mf), i5 = static_cast<int64_t>(xf);
    for (int64_t x = i0; x < i1; ++x) borda(x);
    // A thin pen's few full pixels come out of the sides' formula as full
    // too; only a long run of them is worth a loop of its own.
    if (i3 - i2 < 8) {
      pintar_lados(linha, i1, i4, atraves0, uy, h, perfil, alfa);
    } else {
      pintar_lados(linha, i1, i2, atraves0, uy, h, perfil, alfa);
      for (auto* d = linha + i2; d < linha + i3; ++d) *d = static_cast<uint8_t>(cheio + mul8(*d, 255u - cheio));
      pintar_lados(linha, i3, i4, atraves0, uy, h, perfil, alfa);
    }
    for (int64_t x = i4; x < i5; ++x) borda(x);
  }
}

struct Traco {
  double x0, y0, x1, y1, largura;
  uint8_t alfa;
};

// Each case draws its strokes over each other, on a clear or a patterned
// canvas. Angles are drawn all round; `grade` puts the ends on the half-pixel
// grid at multiples of 45 degrees (axis-aligned and diagonal pens, whose
// edges are the limits of the general ones); `em_float` rounds the ends to
// single precision, as the ring's are; `anel` draws the widget's ring
// instead, 120 bars from 0.86 of the radius out to heights of every kind,
// turned anew every 120 strokes.
struct Caso {
  const char* nome;
  size_t lado;
  int tracos;
  double largura_de, largura_ate, comprimento_ate;
  double margem;  // how far past the canvas the first end may lie
  bool fundo, grade, em_float, anel;
};

double f32(double v) { return static_cast<float>(v); }

std::vector<Traco> sortear(const Caso& k, std::mt19937_64& g) {
  std::uniform_real_distribution<double> u(0, 1);
  const std::array<uint8_t, 6> alfas = {255, 255, 254, 128, 1, 0};
  const auto lado = static_cast<double>(k.lado);
  std::vector<Traco> tracos;
  if (k.anel) {
    const double raio = lado * 85 / 374, centro = lado / 2, largura = f32(6.283 * raio / 120 * 0.46);
    double rotacao = 0;
    for (int i = 0; i < k.tracos; ++i) {
      if (i % 120 == 0) rotacao = u(g) * 2 * M_PI;
      const double a = (i % 120) / 120.0 * 6.283185 - 1.5708 + rotacao, topo = raio + 6 + u(g) * 0.75 * raio;
      tracos.push_back({f32(centro + 0.86 * raio * std::cos(a)), f32(centro + 0.86 * raio * std::sin(a)),
                        f32(centro + topo * std::cos(a)), f32(centro + topo * std::sin(a)), largura, 255});
    }
    return tracos;
  }
  for (int i = 0; i < k.tracos; ++i) {
    Traco t{};
    t.x0 = -k.margem + u(g) * (lado + 2 * k.margem);
    t.y0 = -k.margem + u(g) * (lado + 2 * k.margem);
    double angulo = u(g) * 2 * M_PI, comprimento = u(g) * k.comprimento_ate;
    if (u(g) < 0.05) comprimento = 0;
    if (k.grade) {
      angulo = std::floor(u(g) * 8) * M_PI / 4;
      t.x0 = std::round(t.x0 * 2) / 2;
      t.y0 = std::round(t.y0 * 2) / 2;
    }
    t.x1 = t.x0 + comprimento * std::cos(angulo);
    t.y1 = t.y0 + comprimento * std::sin(angulo);
    if (k.grade) {
      t.x1 = std::round(t.x1 * 2) / 2;
      t.y1 = std::round(t.y1 * 2) / 2;
    }
    if (k.em_float) {
      t.x0 = f32(t.x0);
      t.y0 = f32(t.y0);
      t.x1 = f32(t.x1);
      t.y1 = f32(t.y1);
    }
    t.largura = k.largura_de + u(g) * (k.largura_ate - k.largura_de);
    if (u(g) < 0.1) t.largura = std::clamp(8.0, k.largura_de, k.largura_ate);
    t.alfa = u(g) < 0.5 ? alfas[static_cast<size_t>(u(g) * alfas.size())] : static_cast<uint8_t>(u(g) * 256);
    tracos.push_back(t);
  }
  return tracos;
}

TEST(TracoIgualAoAnterior, MesmosBytesQuePixelAPixel) {
  const Caso casos[] = {
      {"finas", 96, 3000, 0.5, 8, 80, 0, false, false, false, false},
      {"finas sobre fundo", 96, 3000, 0.5, 8, 80, 0, true, false, false, false},
      {"finas em float", 120, 3000, 0.5, 8, 100, 0, true, false, true, false},
      {"largura 8 e logo acima", 80, 2000, 8, 9, 60, 0, true, false, false, false},
      {"grossas", 96, 1500, 8, 30, 80, 0, true, false, false, false},
      {"curtas e pontos", 64, 3000, 0.5, 12, 2, 0, true, false, false, false},
      {"pontas fora do quadro", 64, 3000, 0.5, 14, 200, 60, true, false, false, false},
      {"longas cruzando de longe", 64, 1000, 0.5, 12, 4e4, 2e4, true, false, false, false},
      {"eixos e diagonais na meia grade", 64, 3000, 0.5, 12, 40, 4, true, true, false, false},
      {"quadros pequenos", 5, 1000, 0.5, 10, 8, 3, true, false, false, false},
      {"um pixel", 1, 500, 0.5, 4, 3, 1, true, false, false, false},
      {"anel do widget", 374, 4800, 0, 0, 0, 0, false, false, false, true},
      {"anel sobre fundo", 200, 3600, 0, 0, 0, 0, true, false, false, true},
  };
  std::mt19937_64 g(20261227);
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    std::vector<uint8_t> novo(k.lado * k.lado), anterior(k.lado * k.lado);
    if (k.fundo)
      for (size_t i = 0; i < novo.size(); ++i)
        novo[i] = anterior[i] = static_cast<uint8_t>((i * 37 + i / k.lado * 11) % 256);
    size_t n = 0;
    for (const auto& t : sortear(k, g)) {
      widget::mascaras::tracar_linha({novo, k.lado}, t.x0, t.y0, t.x1, t.y1, t.largura, t.alfa);
      tracar_linha_anterior({anterior, k.lado}, t.x0, t.y0, t.x1, t.y1, t.largura, t.alfa);
      ++n;
      if (novo != anterior) {
        const auto i =
            static_cast<size_t>(std::mismatch(novo.begin(), novo.end(), anterior.begin()).first - novo.begin());
        FAIL() << "traço " << n << " (" << t.x0 << ", " << t.y0 << ") a (" << t.x1 << ", " << t.y1 << "), largura "
               << t.largura << ", alfa " << int{t.alfa} << ": pixel " << i % k.lado << "," << i / k.lado << " dá "
               << int{novo[i]} << " e antes " << int{anterior[i]};
      }
    }
  }
}

}  // namespace
