#include "nucleo/widget/cobertura.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "nucleo/comum/numeros.h"

namespace widget::mascaras {

namespace {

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
// Split in two so that one coverage can be blended onto several bytes.
uint8_t fonte(double cobertura, uint8_t alfa) {
  // Non-negative, so adding a half and truncating rounds halves up, the same
  // conversion the eight-pixel runs make.
  constexpr double meio = 0.5;
  const auto c = static_cast<uint32_t>(std::min(cobertura, 1.0) * 255 + meio);
  return mul8(alfa, c);
}
void misturar(uint8_t& d, uint8_t s) { d = static_cast<uint8_t>(s + mul8(d, 255u - s)); }
void pintar(uint8_t& d, double cobertura, uint8_t alfa) {
  if (cobertura > 0) misturar(d, fonte(cobertura, alfa));
}

// area_meio_plano for one normal, without branches: the square's area below
// a line is a sum of four clipped squares (the box spline of the two
// directions), whose constants these are. The pixels on a stroke's sides
// work the sum out eight at a time in single precision (Lados); those by its
// caps, in double (Pontas).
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
};

using V8f = float __attribute__((vector_size(32)));
using V8i = int32_t __attribute__((vector_size(32)));
using V8u = uint32_t __attribute__((vector_size(32)));

// Edge pixels on a stroke's straight sides, each one's coverage from its
// distance across the pen. A thin pen's rows
// hold a few of them each, so they are gathered over the whole stroke and
// worked out eight at a time: a stroke paints each of its pixels once, so
// the order they are painted in does not matter. A row's run still counts
// its eights from its first pixel, and each pixel's distance across is
// stepped from the first of its eight, as when every run was worked out on
// its own, so the bytes stay those.
class Lados {
 public:
  Lados(double uy, double h, const PerfilBorda& perfil, uint8_t alfa)
      : uy_(uy),
        passo_(static_cast<float>(uy)),
        meia_(static_cast<float>(h)),
        e_(static_cast<float>(perfil.e)),
        a_(static_cast<float>(perfil.a)),
        b_(static_cast<float>(perfil.b)),
        k2_(static_cast<float>(perfil.k2)),
        alfa_(alfa) {
    const V8f k = {0, 1, 2, 3, 4, 5, 6, 7};
    passos_ = k * passo_;
  }
  Lados(const Lados&) = delete;
  Lados& operator=(const Lados&) = delete;
  ~Lados() { esvaziar(); }

  // The pixels x in [de, ate) of a row whose first pixel's centre lies
  // atraves0 across the pen.
  void juntar(uint8_t* linha, int64_t de, int64_t ate, double atraves0) {
    for (int64_t i = de; i < ate; i += 8) {
      if (n_ + 8 > capacidade) esvaziar();
      const auto inicio = static_cast<float>(atraves0 - static_cast<double>(i) * uy_);
      const V8f atraves = inicio - passos_;
      std::memcpy(atraves_.data() + n_, &atraves, sizeof atraves);
      for (size_t j = 0; j < 8; ++j) pixels_[n_ + j] = linha + i + static_cast<int64_t>(j);
      n_ += static_cast<size_t>(std::min<int64_t>(8, ate - i));
    }
  }

  void esvaziar() {
    if (n_ == 0) return;
    // The last eight padded with pixels of no coverage on a byte of its own.
    for (size_t j = n_; j % 8 != 0; ++j) {
      atraves_[j] = std::numeric_limits<float>::max();
      pixels_[j] = &sobra_;
    }
    pintar_oito(atraves_.data(), pixels_.data(), (n_ + 7) / 8, meia_, e_, a_, b_, k2_, alfa_);
    n_ = 0;
  }

 private:
  static constexpr size_t capacidade = 512;

  // Eight pixels at a time in GCC's portable vectors: each clone compiles
  // the same IEEE operations (SSE2 halves or AVX2), so the bytes do not
  // depend on the machine. Single precision is plenty for a coverage byte:
  // the distances are taken from a run's first pixel, so they stay within a
  // few pixels. Everything is written out in the one function: a call
  // passing these vectors would change the calling convention between the
  // clones.
  [[gnu::target_clones("avx2", "default")]] static void pintar_oito(const float* distancias, uint8_t* const* pixels,
                                                                    size_t grupos, float meia, float e, float a,
                                                                    float b, float k2, uint8_t alfa) {
    for (size_t g = 0; g < grupos; ++g) {
      V8f atraves;
      std::memcpy(&atraves, distancias + g * 8, sizeof atraves);
      uint8_t* const* p = pixels + g * 8;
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
      const V8u d = {*p[0], *p[1], *p[2], *p[3], *p[4], *p[5], *p[6], *p[7]};
      const V8u m = d * (255 - s);
      const V8u r = s + ((m + ((m + 128) >> 8) + 128) >> 8);
      for (size_t j = 0; j < 8; ++j) *p[j] = static_cast<uint8_t>(r[j]);
    }
  }

  double uy_;
  float passo_, meia_, e_, a_, b_, k2_;
  V8f passos_;  // k x passo_ for the eight lanes k
  uint8_t alfa_;
  uint8_t sobra_ = 0;
  size_t n_ = 0;
  // Written before they are read: left uninitialised, as clearing them would
  // cost a short stroke more than its pixels.
  std::array<float, capacidade + 8> atraves_;
  std::array<uint8_t*, capacidade + 8> pixels_;
};

// The pixels by a stroke's ends, where the caps' circles may cover more of
// the square than the sides do: gathered over the stroke like the sides'
// and worked out four at a time in double precision, each lane through the
// very operations area_curva and area_meio_plano make one pixel at a time
// (every branch taken and the one that applies kept), so its byte is the
// one those give.
using V4d = double __attribute__((vector_size(32)));
using V4l = int64_t __attribute__((vector_size(32)));

struct Caneta {
  double L, ux, uy, h, curvatura, cheio_lado, cheio_ponta, alcance;
  double e, a, b, k2;  // PerfilBorda's
  uint8_t alfa;
};

class Pontas {
 public:
  explicit Pontas(const Caneta& caneta)
      : caneta_(caneta), longe_(caneta.alcance * (1 + 1e-9) * (caneta.alcance * (1 + 1e-9))) {}
  Pontas(const Pontas&) = delete;
  Pontas& operator=(const Pontas&) = delete;
  ~Pontas() { esvaziar(); }

  // A pixel whose centre lies ao_longo along the pen from its start and
  // atraves across it.
  void juntar(uint8_t* pixel, double ao_longo, double atraves) {
    if (n_ == capacidade) esvaziar();
    ao_longo_[n_] = ao_longo;
    atraves_[n_] = atraves;
    pixels_[n_] = pixel;
    // Past either end and out of the cap's reach: nothing to paint, so the
    // pixel is not kept (counted as 0 or 1, not branched on: which pixels
    // those are follows no pattern). The bound lies a little beyond the
    // reach, so the square root's rounding cannot bring a pixel left out
    // back within it.
    const double qx = ao_longo - (ao_longo < 0 ? 0 : caneta_.L);
    const bool no_comprimento = static_cast<int>(ao_longo >= 0) & static_cast<int>(ao_longo <= caneta_.L);
    n_ +=
        static_cast<size_t>(static_cast<int>(no_comprimento) | static_cast<int>(qx * qx + atraves * atraves < longe_));
  }

  void esvaziar() {
    if (n_ == 0) return;
    for (size_t j = n_; j % 4 != 0; ++j) ao_longo_[j] = atraves_[j] = 0;
    pintar_quatro(ao_longo_.data(), atraves_.data(), pixels_.data(), n_, caneta_);
    n_ = 0;
  }

 private:
  static constexpr size_t capacidade = 256;

  // Everything is written out in the one function, as for the sides: a call
  // passing these vectors would change the calling convention between the
  // clones. std::max, std::min and std::clamp are spelt out lane by lane
  // with the comparisons they make, which decide what a NaN gives; fabs
  // clears the sign bit.
  [[gnu::target_clones("avx2", "default")]] static void pintar_quatro(const double* longos, const double* atravessos,
                                                                      uint8_t* const* pixels, size_t n,
                                                                      const Caneta& k) {
    const V4d zero = {}, um = zero + 1;
    const V4l sem_sinal = V4l{} + std::numeric_limits<int64_t>::max();
#define PRAVEX_MODULO(v) reinterpret_cast<V4d>(reinterpret_cast<V4l>(v) & sem_sinal)
    for (size_t g = 0; g < n; g += 4) {
      V4d al, at;
      std::memcpy(&al, longos + g, sizeof al);
      std::memcpy(&at, atravessos + g, sizeof at);
      // The sides' coverage from the distance across: the four clipped
      // squares, max(v, 0) taken as (v + |v|) / 2 and the clamp to 0..1 the
      // same way.
      const V4d d = PRAVEX_MODULO(at);
      const V4d u = k.e - (d - k.h), ua = u - k.a, ub = u - k.b, uab = u - k.a - k.b;
      const V4d p0 = (u + PRAVEX_MODULO(u)) * 0.5, p1 = (ua + PRAVEX_MODULO(ua)) * 0.5,
                p2 = (ub + PRAVEX_MODULO(ub)) * 0.5, p3 = (uab + PRAVEX_MODULO(uab)) * 0.5;
      const V4d c = (p0 * p0 - p1 * p1 - p2 * p2 + p3 * p3) * k.k2;
      const V4d c0 = (c + PRAVEX_MODULO(c)) * 0.5;
      const V4d lado = d <= k.cheio_lado ? um : (c0 + 1 - PRAVEX_MODULO(c0 - 1)) * 0.5;
      // The nearer end's circle: the distance to its centre and the normal.
      const V4d qx = al - (al < k.L / 2 ? zero : zero + k.L);
      const V4d r2 = qx * qx + at * at;
      V4d r;
      for (int j = 0; j < 4; ++j) r[j] = std::sqrt(r2[j]);
      const V4d nx = (qx * k.ux - at * k.uy) / r, ny = (qx * k.uy + at * k.ux) / r;
      // area_meio_plano(r - h, nx, ny), its cases in reverse order.
      const V4d ax = PRAVEX_MODULO(nx), by = PRAVEX_MODULO(ny);
      const V4d a = ax < by ? by : ax, b = ax < by ? ax : by;
      const V4d t = -(r - k.h), e = (a + b) / 2;
      const V4d meio = 0.5 + t, meio_0 = meio < 0 ? zero : meio;
      // Each case's one division made once, on the operands it takes.
      const auto antes = t < b - e, meio_reto = t <= e - b;
      const V4d d2 = antes ? (t + e) * (t + e) : meio_reto ? t : (e - t) * (e - t);
      const V4d razao = d2 / (meio_reto && !antes ? a : 2 * a * b);
      V4d base = antes ? razao : meio_reto ? 0.5 + razao : 1 - razao;
      base = b < 1e-6 ? (1 < meio_0 ? um : meio_0) : base;
      base = t <= -e ? zero : base;
      base = t >= e ? um : base;
      // area_curva's bend off the tangent: a chord of 1 / a, or the two
      // corners' (over a x b).
      const auto canto = b > 1e-6 && (antes || t > e - b);
      const V4d corda = (canto ? (antes ? t + e : e - t) : um) / (canto ? a * b : a);
      const V4d curvo = base - corda * corda * corda * k.curvatura / 24, curvo_0 = curvo < 0 ? zero : curvo;
      const V4d ponta = k.curvatura == 0 ? base : (base <= 0 || base >= 1 ? base : (1 < curvo_0 ? um : curvo_0));
      // On the pen's length, the larger of the two near an end; past it, the
      // circle's alone.
      const V4d com_ponta = (al < meia_diagonal || al > k.L - meia_diagonal) && r > 1e-9 && lado < 1
                                ? (lado < ponta ? ponta : lado)
                                : lado;
      const V4d alem = r >= k.alcance ? zero : (r <= k.cheio_ponta ? um : ponta);
      const V4d cobertura = al >= 0 && al <= k.L ? com_ponta : alem;
      // pintar's rounding and blend; nothing (alpha 0) where it is not above 0.
      const V4d cheia = cobertura > 0 ? (1 < cobertura ? um : cobertura) : zero;
      const V4d byte = cheia * 255 + 0.5;
      for (size_t j = 0; j < 4 && g + j < n; ++j) {
        const uint32_t q = cobertura[j] > 0 ? static_cast<uint32_t>(byte[j]) : 0;
        const uint32_t ts = q * k.alfa, s = (ts + ((ts + 128) >> 8) + 128) >> 8;
        uint8_t& destino = *pixels[g + j];
        const uint32_t tm = destino * (255 - s);
        destino = static_cast<uint8_t>(s + ((tm + ((tm + 128) >> 8) + 128) >> 8));
      }
    }
#undef PRAVEX_MODULO
  }

  Caneta caneta_;
  double longe_;
  size_t n_ = 0;
  // Written before they are read.
  std::array<double, capacidade + 4> ao_longo_;
  std::array<double, capacidade + 4> atraves_;
  std::array<uint8_t*, capacidade> pixels_;
};

}  // namespace

double area_meio_plano(double fora, double nx, double ny) {
  double a = std::fabs(nx), b = std::fabs(ny);
  if (a < b) std::swap(a, b);
  const double t = -fora, e = (a + b) / 2;
  if (t >= e) return 1;
  if (t <= -e) return 0;
  if (b < 1e-6) return std::clamp(0.5 + t, 0.0, 1.0);
  if (t < b - e) return (t + e) * (t + e) / (2 * a * b);
  if (t <= e - b) return 0.5 + t / a;
  return 1 - (e - t) * (e - t) / (2 * a * b);
}

double area_curva(double fora, double nx, double ny, double curvatura) {
  const double base = area_meio_plano(fora, nx, ny);
  if (base <= 0 || base >= 1 || curvatura == 0) return base;
  // The boundary bends away from its tangent by the segment a chord cuts,
  // about chord^3 / 24 x curvature (inwards for a disc, outwards for a hole).
  double a = std::fabs(nx), b = std::fabs(ny);
  if (a < b) std::swap(a, b);
  const double t = -fora, e = (a + b) / 2;
  double corda = 1 / a;
  if (b > 1e-6) {
    if (t < b - e)
      corda = (t + e) / (a * b);
    else if (t > e - b)
      corda = (e - t) / (a * b);
  }
  return std::clamp(base - corda * corda * corda * curvatura / 24, 0.0, 1.0);
}

[[gnu::target_clones("avx2", "default")]] void tracar_linha(MascaraA8 m, double x0, double y0, double x1, double y1,
                                                            double largura, uint8_t alfa) {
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
  Lados lados(uy, h, perfil, alfa);
  Pontas pontas({.L = L,
                 .ux = ux,
                 .uy = uy,
                 .h = h,
                 .curvatura = 1 / h,
                 .cheio_lado = cheio_lado,
                 .cheio_ponta = cheio_ponta,
                 .alcance = alcance,
                 .e = perfil.e,
                 .a = perfil.a,
                 .b = perfil.b,
                 .k2 = perfil.k2,
                 .alfa = alfa});
  // A row of the stroke: its first pixel's centre lies longo0 along the pen
  // and atraves0 across it, and the pixels in [xi, xf) are within reach.
  auto linha_do_traco = [&](int64_t y, double longo0, double atraves0, double xi, double xf)
      __attribute__((always_inline)) {
    uint8_t* linha = m.bytes.data() + static_cast<size_t>(y) * m.lado;
    // Its fully covered middle, on the sides away from the caps; only a run
    // of eight or more is painted as such (below), so a shorter row does
    // not look for it.
    double ci = xf, cf = xf;
    if (cheio_lado > 0 && L > 2 * meia_diagonal && xf - xi >= 8) {
      ci = xi;
      atraves_x.limitar(atraves0, -cheio_lado, cheio_lado, ci, cf);
      longo_x.limitar(longo0, meia_diagonal, L - meia_diagonal, ci, cf);
      if (ci >= cf) ci = cf = xf;
    }
    auto borda = [&](int64_t i) {
      const auto x = static_cast<double>(i);
      pontas.juntar(linha + i, longo0 + x * ux, atraves0 - x * uy);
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
      lados.juntar(linha, i1, i4, atraves0);
    } else {
      lados.juntar(linha, i1, i2, atraves0);
      for (auto* d = linha + i2; d < linha + i3; ++d) *d = static_cast<uint8_t>(cheio + mul8(*d, 255u - cheio));
      lados.juntar(linha, i3, i4, atraves0);
    }
    for (int64_t x = i4; x < i5; ++x) borda(x);
  };
  // The rows' stretches four at a time, each lane making one row's scalar
  // operations in their order (Reta::limitar's, std::clamp's, std::min's
  // and std::max's comparisons, teto and piso through 32-bit integers, which
  // the clamp to +-1e9 leaves exact), so each row gets the bounds it got
  // alone. A thin pen's rows cost little more than these.
  using V4i = int32_t __attribute__((vector_size(16)));
  const V4d quatro = {0, 1, 2, 3}, zero = {};
  const double inverso = atraves_x.inverso;
  for (int64_t y4 = ya; y4 < yb; y4 += 4) {
    const V4d py = (static_cast<double>(y4) + quatro) + 0.5 - y0;
    const V4d longo0 = (0.5 - x0) * ux + py * uy, atraves0 = py * ux - (0.5 - x0) * uy;
    // The row's stretch within reach of the pen's line.
    V4d xi = zero + xa, xf = zero + xb;
    if (inverso == 0) {
      xf = atraves0 < -alcance || atraves0 > alcance ? xi : xf;
    } else {
      const V4d a = (-alcance - atraves0) * inverso, b = (alcance - atraves0) * inverso;
      const V4d de = a > b ? b : a, ate = a > b ? a : b;
      const V4d de1 = de < -1e9 ? zero - 1e9 : de, ate1 = ate < -1e9 ? zero - 1e9 : ate;
      const V4d de2 = 1e9 < de1 ? zero + 1e9 : de1, ate2 = 1e9 < ate1 ? zero + 1e9 : ate1;
      const V4d ti = __builtin_convertvector(__builtin_convertvector(de2, V4i), V4d);
      const V4d pi = __builtin_convertvector(__builtin_convertvector(ate2, V4i), V4d);
      const V4d teto_de = ti < de2 ? ti + 1 : ti, piso_ate = (pi > ate2 ? pi - 1 : pi) + 1;
      xi = xi < teto_de ? teto_de : xi;
      xf = piso_ate < xf ? piso_ate : xf;
    }
    // Most rows of a thin stroke lie wholly away from its caps: one run of
    // the sides' formula paints them, full middle included.
    const V4d la = longo0 + xi * ux, lb = longo0 + (xf - 1) * ux;
    const V4d menor = lb < la ? lb : la, maior = la < lb ? lb : la;
    const auto longe_das_pontas = menor >= meia_diagonal && maior <= L - meia_diagonal;
    const int64_t filas = std::min<int64_t>(4, yb - y4);
    for (int64_t j = 0; j < filas; ++j) {
      if (xi[j] >= xf[j]) continue;
      if (fina && longe_das_pontas[j] != 0)
        lados.juntar(m.bytes.data() + static_cast<size_t>(y4 + j) * m.lado, static_cast<int64_t>(xi[j]),
                     static_cast<int64_t>(xf[j]), atraves0[j]);
      else
        linha_do_traco(y4 + j, longo0[j], atraves0[j], xi[j], xf[j]);
    }
  }
}

void tracar_circulo(MascaraA8 m, double cx, double cy, double raio, double largura, uint8_t alfa) {
  const double h = largura / 2;
  if (!(h > 0) || !(raio >= 0) || alfa == 0 || m.lado == 0) return;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(raio + h)) return;
  const double fora = raio + h + meia_diagonal, dentro = raio - h - meia_diagonal;
  const double lado = static_cast<double>(m.lado);
  // A pixel's coverage, from its centre's offsets to the circle's centre.
  const double curva_fora = 1 / (raio + h), curva_dentro = raio - h > 0 ? -1 / (raio - h) : 0;
  auto cobertura = [&](double qx, double qy) {
    const double r = std::sqrt(qx * qx + qy * qy);
    if (r >= fora || r <= dentro) return 0.0;
    const double nx = r > 1e-9 ? qx / r : 1, ny = r > 1e-9 ? qy / r : 0;
    // Inside the outer edge and outside the inner one.
    return area_curva(r - raio - h, nx, ny, curva_fora) + area_curva(raio - h - r, -nx, -ny, curva_dentro) - 1;
  };
  // Centred on the canvas, on the pixel grid or half-way along it (as the
  // visual's waves are), the circle's eight octants are mirrors of each
  // other: the offsets change sign or swap places exactly, and the coverage
  // looks only at their sizes, so each is worked out once for its eight
  // pixels, every one of which lies on the canvas.
  if (cx == cy && 2 * cx == lado && std::floor(lado) == lado && lado < 1e9) {
    const auto n = static_cast<int64_t>(lado);
    // Pixels i and n - 1 - i lie at offsets -q and q from the centre.
    const int64_t primeira = n / 2;
    const auto ultima = static_cast<int64_t>(std::min(teto(cx + fora), lado));
    for (int64_t y = primeira; y < ultima; ++y) {
      const double qy = static_cast<double>(y) + 0.5 - cy;
      // qx >= qy: the octant between the row's diagonal pixel and the rim,
      // less the hole (a pixel's width short of it, for the rounding).
      int64_t desde = y;
      if (dentro > 0 && qy < dentro)
        desde = std::max(desde, static_cast<int64_t>(piso(cx + std::sqrt(dentro * dentro - qy * qy) - 0.5)) - 1);
      for (int64_t x = desde; x < ultima; ++x) {
        const double qx = static_cast<double>(x) + 0.5 - cx;
        if (qx * qx + qy * qy >= fora * fora + 1) break;
        const double c = cobertura(qx, qy);
        if (!(c > 0)) continue;
        // The blend's source byte, the same for the eight pixels.
        const uint8_t s = fonte(c, alfa);
        const int64_t xs[2] = {x, n - 1 - x}, ys[2] = {y, n - 1 - y};
        // Off the diagonal and the middle row and column (x > y >= n / 2 and
        // the mirrors below n / 2), the eight pixels are distinct.
        if (x != y && xs[1] != x && ys[1] != y) {
          for (const int64_t a : xs)
            for (const int64_t b : ys) {
              misturar(m.bytes[static_cast<size_t>(b) * m.lado + static_cast<size_t>(a)], s);
              misturar(m.bytes[static_cast<size_t>(a) * m.lado + static_cast<size_t>(b)], s);
            }
          continue;
        }
        // Else the distinct pixels among them, each painted once.
        std::array<std::pair<int64_t, int64_t>, 8> pontos;
        size_t k = 0;
        for (const int64_t a : xs)
          for (const int64_t b : ys)
            for (const auto& p : {std::pair{a, b}, std::pair{b, a}})
              if (std::find(pontos.begin(), pontos.begin() + static_cast<std::ptrdiff_t>(k), p) ==
                  pontos.begin() + static_cast<std::ptrdiff_t>(k))
                pontos[k++] = p;
        for (size_t i = 0; i < k; ++i)
          misturar(m.bytes[static_cast<size_t>(pontos[i].second) * m.lado + static_cast<size_t>(pontos[i].first)], s);
      }
    }
    return;
  }
  const auto ya = static_cast<int64_t>(std::clamp(std::floor(cy - fora), 0.0, lado));
  const auto yb = static_cast<int64_t>(std::clamp(std::ceil(cy + fora), 0.0, lado));
  auto pixel = [&](uint8_t* linha, int64_t x, double qy) {
    pintar(linha[x], cobertura(static_cast<double>(x) + 0.5 - cx, qy), alfa);
  };
  for (int64_t y = ya; y < yb; ++y) {
    const double qy = static_cast<double>(y) + 0.5 - cy;
    const double ext = std::sqrt(std::max(fora * fora - qy * qy, 0.0));
    auto no_quadro = [&](double v) { return std::clamp(v, -1.0, lado + 1); };
    const double xi = std::max(piso(no_quadro(cx - ext - 0.5)), 0.0),
                 xf = std::min(teto(no_quadro(cx + ext + 0.5)), lado);
    uint8_t* linha = m.bytes.data() + static_cast<size_t>(y) * m.lado;
    // The hole: only the two stretches across the pen are visited.
    double hi = xf, hf = xf;
    if (dentro > 0 && std::fabs(qy) < dentro) {
      const double buraco = std::sqrt(dentro * dentro - qy * qy);
      hi = std::max(teto(no_quadro(cx - buraco + 0.5)), xi);
      hf = std::max(piso(no_quadro(cx + buraco - 0.5)), hi);
    }
    // All four lie in 0..lado.
    const auto i0 = static_cast<int64_t>(xi), i1 = static_cast<int64_t>(std::min(hi, xf));
    const auto i2 = static_cast<int64_t>(std::max(hf, xi)), i3 = static_cast<int64_t>(xf);
    for (int64_t x = i0; x < i1; ++x) pixel(linha, x, qy);
    for (int64_t x = i2; x < i3; ++x) pixel(linha, x, qy);
  }
}

}  // namespace widget::mascaras
