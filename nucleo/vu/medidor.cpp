/*
 * Animates a bar meter and paints it into an RGBA picture. novo_medidor fixes the geometry, then
 * each atualizar_medidor call moves the levels and peaks by the elapsed time and hands over to
 * desenhar_medidor. Drawing reduces each bar to a small shape in whole rows and repaints just the
 * bars whose shape changed, writing alpha over a colour gradient laid down once per geometry. The
 * shapes last drawn are kept in the meter, because erasing a bar needs its former extent.
 */
#include "nucleo/vu/medidor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "nucleo/comum/numeros.h"

namespace vu {

namespace {

// Longest time one update may account for, so a meter that was not updated for a while resumes
// without a jump.
constexpr double dt_maximo = 0.1;
constexpr double espera_pico = 0.18;
constexpr uint32_t minimo_barras = 8;
constexpr uint32_t minimo_altura = 16;
// Keeps the size arithmetic in range; no window is this large.
constexpr int64_t maior_lado = 1 << 16;

// Subtracts in signed 64-bit nanoseconds before converting, so short intervals keep their
// precision and a reversed pair gives a negative result.
double segundos(plataforma::Instante de, plataforma::Instante ate) {
  const int64_t n = (static_cast<int64_t>(ate.segundos) - static_cast<int64_t>(de.segundos)) * 1'000'000'000 +
                    (static_cast<int64_t>(ate.nanos) - static_cast<int64_t>(de.nanos));
  return static_cast<double>(n) / 1e9;
}

double entre(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;  // NaN too
  return v > hi ? hi : v;
}

uint8_t byte(double v) { return numeros::byte_arredondado(v); }

}  // namespace

MedidorVu novo_medidor(plataforma::Relogio& relogio, double largura, double altura, bool compacto) {
  MedidorVu m;
  const int64_t w = std::clamp<int64_t>(numeros::arredondar_para<int64_t>(largura), 1, maior_lado);
  const int64_t h = std::clamp<int64_t>(numeros::arredondar_para<int64_t>(altura), 1, maior_lado);
  m.compacto = compacto;
  m.altura = static_cast<uint32_t>(std::max<int64_t>(h, minimo_altura));
  m.largura_barra = compacto ? 7 : 10;
  m.passo = compacto ? 10 : 14;  // gaps of 3 and 4
  const int64_t folga = compacto ? 3 : 4;
  // The last bar needs no gap after it, so one gap is added before dividing: width 200 in the
  // normal style gives (200 + 4) / 14 = 14 bars, a picture 192 wide and an offset of 4. At least 8
  // bars are kept, so the picture can be wider than the space asked for.
  m.barras = static_cast<uint32_t>(
      std::max<int64_t>((std::max<int64_t>(w, m.largura_barra) + folga) / m.passo, minimo_barras));
  m.largura = m.barras * m.passo - static_cast<uint32_t>(folga);
  m.deslocamento = w > m.largura ? static_cast<uint32_t>((w - m.largura) / 2) : 0;
  // The bars stand on row `base` and the reflection lies below it: height 100 gives base 76 and up
  // to 22 reflection rows after a gap of 2.
  m.base = numeros::arredondar_para<uint32_t>(0.76 * m.altura);
  m.espaco_reflexo = static_cast<uint32_t>(std::max<int64_t>(int64_t{m.altura} - m.base - 2, 1));
  m.folga_reflexo = 2;
  m.raio = compacto ? 3 : 4;
  m.nivel.assign(m.barras, 0.0);
  m.pico.assign(m.barras, 0.0);
  m.espera.assign(m.barras, 0.0);
  m.ultimo = m.inicio = relogio.monotonico();
  // Draws the resting state at once, so the picture has valid pixels before the first update.
  desenhar_medidor(m);
  return m;
}

// Without `barras` the meter animates from `amplitude` alone; an empty span instead counts as
// silence and lets the bars fall. Returns false when nothing was drawn because the meter was
// already at rest.
bool atualizar_medidor(MedidorVu& m, plataforma::Relogio& relogio, std::optional<std::span<const float>> barras,
                       double amplitude) {
  const auto agora = relogio.monotonico();
  const double dt = entre(segundos(m.ultimo, agora), 0, dt_maximo);
  m.ultimo = agora;
  // Levels rise by a share of the remaining distance, 0.48 of it at 16 ms and all of it from about
  // 33 ms, but fall at a constant rate.
  const double subida = std::min(30 * dt, 1.0);
  const double queda = (m.compacto ? 2.4 : 2.0) * dt;
  const double queda_pico = (m.compacto ? 2.2 : 2.6) * dt;
  amplitude = entre(amplitude, 0, 1);
  const std::size_t n = m.barras;
  const double t = segundos(m.inicio, agora);
  bool quieto = true;
  for (std::size_t i = 0; i < n; ++i) {
    double v = 0;
    if (barras) {
      // Each meter bar takes the largest of its share of the spectrum; every
      // share holds at least one spectrum bar.
      const std::size_t q = barras->size();
      if (q > 0) {
        // With 64 spectrum bars and 14 meter bars, bar 0 takes 0..3. With 5 and 10, bar 3 takes
        // spectrum bar 1 alone, since lo + 1 keeps the range from being empty.
        const std::size_t lo = std::min(q * i / n, q - 1);
        const std::size_t hi = std::min(std::max(q * (i + 1) / n, lo + 1), q);
        for (std::size_t k = lo; k < hi; ++k)
          if ((*barras)[k] > v) v = (*barras)[k];  // NaN skipped
        v = std::min(v, 1.0);
      }
    } else if (m.compacto) {
      // A moving hump, highest in the middle.
      const double c = std::max((static_cast<double>(n) - 1) / 2, 1.0);
      const double x = (static_cast<double>(i) - c) / c;
      const double di = static_cast<double>(i);
      v = std::min(
          (1.15 - 0.55 * x * x) * amplitude * (0.68 + 0.32 * std::sin(1.9 * di + 9 * t) * std::sin(0.7 * di - 5.3 * t)),
          1.0);
    } else {
      // A still ramp from the full amplitude down to 0.55 of it.
      const double d = n > 1 ? static_cast<double>(n - 1) : static_cast<double>(n);
      v = (1 - 0.45 * static_cast<double>(i) / d) * amplitude;
    }
    double& nivel = m.nivel[i];
    if (v > nivel)
      nivel += (v - nivel) * subida;
    else
      nivel = std::max(nivel - queda, v);
    // A level that reaches the peak carries it along and restarts the hold; after 0.18 s below it
    // the peak sinks, but not under the level.
    if (nivel >= m.pico[i]) {
      m.pico[i] = nivel;
      m.espera[i] = espera_pico;
    } else {
      m.espera[i] -= dt;
      if (m.espera[i] < 0) m.pico[i] = std::max(m.pico[i] - queda_pico, nivel);
    }
    quieto = quieto && nivel <= 0.005 && m.pico[i] <= 0.01;
  }
  // The first quiet update still draws, so the bars reach their resting look; the following ones
  // are skipped until something moves.
  if (quieto && m.quieto) return false;
  m.quieto = quieto;
  desenhar_medidor(m);
  return true;
}

namespace {

constexpr int64_t altura_minima = 3, altura_pico = 2, folga_pico = 4;

// Everything the picture's layout depends on, gathered so that one comparison detects a change.
std::array<uint32_t, 9> geometria(const MedidorVu& m) {
  return {m.largura, m.altura, m.base, m.largura_barra, m.passo, m.raio, m.espaco_reflexo, m.folga_reflexo, m.barras};
}

// `u` is the height of a full level. With base 76 and u 71, a level and peak of 0.5 give a bar 36
// rows high from row 40 and a marker at row 36. Rounding to whole rows is what makes tiny level
// changes compare equal and cost no repaint.
FormaBarra forma_barra(const MedidorVu& m, std::size_t i, int64_t u) {
  FormaBarra f;
  const double nivel = m.nivel[i];
  if (!(nivel < 0.02)) {
    f.altura = static_cast<int32_t>(
        std::clamp<int64_t>(numeros::arredondar_par_para<int64_t>(nivel * u), altura_minima, int64_t{m.base}));
    f.brilho = numeros::arredondar((0.55 + 0.45 * std::min(2 * nivel, 1.0)) * 255);
  }
  if (m.pico[i] > 0.04)
    f.pico = static_cast<int32_t>(
        std::max<int64_t>(int64_t{m.base} - folga_pico - numeros::arredondar_par_para<int64_t>(m.pico[i] * u), 0));
  return f;
}

// One counter serves every meter, so two pictures never carry the same version, even across
// different meters.
uint64_t nova_versao() {
  static std::atomic<uint64_t> ultima{0};
  return ++ultima;
}

// The reflection's rows under a bar `altura` rows high.
int64_t linhas_reflexo(const MedidorVu& m, int64_t altura) {
  return altura > 0 ? std::min<int64_t>(m.espaco_reflexo, numeros::arredondar_para<int64_t>(0.35 * altura)) : 0;
}

// The rows [de, ate) a bar drawn in shape `f` touched.
std::pair<int64_t, int64_t> linhas_da_forma(const MedidorVu& m, const FormaBarra& f) {
  const int64_t base = m.base;
  int64_t de = base - (f.altura > 0 ? f.altura : altura_minima);
  if (f.pico >= 0) de = std::min<int64_t>(de, f.pico);
  const int64_t r = linhas_reflexo(m, f.altura);
  return {de, r > 0 ? base + m.folga_reflexo + r : base};
}

// The coverage of a circle of radius `raio` at the corners of a bar's
// rounded top, `raio` rows of `largura_barra`.
std::vector<double> cobertura_cantos(const MedidorVu& m) {
  const int64_t lb = m.largura_barra, raio = m.raio;
  std::vector<double> c(static_cast<std::size_t>(lb * raio));
  for (int64_t r = 0; r < raio; ++r)
    for (int64_t k = 0; k < lb; ++k) {
      const double cx = k + 0.5;
      // The distance is measured to the nearest arc centre, so columns between the two centres
      // have dx 0 and stay flat. For a bar 10 wide with radius 4, the top row has coverage 0 in
      // column 0, about 0.96 in column 3 and 1 in column 5.
      const double dx = cx - entre(cx, static_cast<double>(raio), static_cast<double>(lb - raio));
      const double dy = (r + 0.5) - static_cast<double>(raio);
      c[static_cast<std::size_t>(r * lb + k)] =
          entre(static_cast<double>(raio) - std::sqrt(dx * dx + dy * dy) + 0.5, 0, 1);
    }
  return c;
}

// Writes one bar's alpha into the tinted picture, whose colours never change:
// each row the bar covers now or covered in shape `antes` is written once,
// with what the bar shows there (a rounded top's corners, its body, its
// reflection fading from 80 to 0, its peak marker over all of them) or 0.
void desenhar_barra(MedidorVu& m, int64_t x0, const FormaBarra& f, const FormaBarra* antes) {
  const int64_t W = m.largura, A = m.altura, base = m.base, lb = m.largura_barra;
  const bool barra = f.altura > 0;
  const int64_t topo = base - (barra ? f.altura : altura_minima);
  // A bar lower than the radius has no room for the arc and keeps square corners.
  const int64_t redondas = barra && int64_t{f.altura} >= int64_t{m.raio} ? m.raio : 0;
  const int64_t R = linhas_reflexo(m, f.altura), reflexo = base + m.folga_reflexo;
  const uint8_t cheio = barra ? byte(f.brilho) : 70;  // a dim stub marks a silent bar
  auto [de, ate] = linhas_da_forma(m, f);
  // Widens the rows to those of the former shape, so a bar that shrank or a peak that moved leaves
  // nothing behind.
  if (antes) {
    const auto [de0, ate0] = linhas_da_forma(m, *antes);
    de = std::min(de, de0);
    ate = std::max(ate, ate0);
  }
  de = std::max<int64_t>(de, 0);
  ate = std::min(ate, A);
  const int64_t x_ini = std::max<int64_t>(x0, 0), x_fim = std::min(x0 + lb, W);
  // Points at the first pixel's alpha byte; the steps of 4 below then leave R, G and B untouched.
  uint8_t* const alfa = m.imagem.pixels.data() + 3;
  for (int64_t y = de; y < ate; ++y) {
    uint8_t* const linha = alfa + static_cast<std::size_t>(y * W) * 4;
    // Tested first, so the marker wins over the body and corners where they meet.
    if (f.pico >= 0 && y >= f.pico && y < f.pico + altura_pico) {
      for (int64_t x = x_ini; x < x_fim; ++x) linha[x * 4] = 235;
      continue;
    }
    if (y >= topo && y < topo + redondas) {
      const double* cobertura = &m.cantos[static_cast<std::size_t>((y - topo) * lb)];
      for (int64_t x = x_ini; x < x_fim; ++x) linha[x * 4] = byte(f.brilho * cobertura[x - x0]);
      continue;
    }
    uint8_t v = 0;
    if (y >= topo + redondas && y < base)
      v = cheio;
    else if (y >= reflexo && y < reflexo + R)
      v = byte(std::max(80.0 * (1.0 - static_cast<double>(y - reflexo) / static_cast<double>(R)), 0.0));
    for (int64_t x = x_ini; x < x_fim; ++x) linha[x * 4] = v;
  }
}

}  // namespace

// Returns whether any bar was repainted. A full redraw lays the tint again and passes no former
// shape, since no old alpha is left to erase.
bool desenhar_medidor(MedidorVu& m) {
  const int64_t W = m.largura, A = m.altura;
  const auto g = geometria(m);
  // Bars that could overlap are drawn afresh together, as is a picture of
  // another geometry.
  const bool inteira = g != m.geometria_desenhada || m.desenho.size() != m.barras || m.passo < m.largura_barra ||
                       m.imagem.largura != m.largura || m.imagem.altura != m.altura ||
                       m.imagem.pixels.size() != static_cast<std::size_t>(W * A) * 4 ||
                       m.cantos.size() != std::size_t{m.largura_barra} * m.raio;
  if (inteira) {
    // Tint: the violet-blue gradient from left to right, every pixel clear;
    // bytes R, G, B, A in memory order.
    m.imagem.largura = m.largura;
    m.imagem.altura = m.altura;
    m.imagem.pixels.resize(static_cast<std::size_t>(W * A) * 4);
    // Avoids dividing by zero for a picture one pixel wide.
    const double d = W > 1 ? static_cast<double>(W - 1) : 1.0;
    std::vector<uint8_t> cores(static_cast<std::size_t>(W) * 4);
    for (int64_t x = 0; x < W; ++x) {
      const double t = static_cast<double>(x) / d;
      uint8_t* c = &cores[static_cast<std::size_t>(x) * 4];
      // Red runs from 61 to 140 and green from 123 down to 82 across the width, with blue
      // constant.
      c[0] = byte(61 + 79 * t);
      c[1] = byte(123 - 41 * t);
      c[2] = 255;
      c[3] = 0;
    }
    uint8_t* p = m.imagem.pixels.data();
    // Copies one prepared row to every line, which also resets all alpha to 0.
    for (int64_t y = 0; y < A; ++y, p += W * 4) std::memcpy(p, cores.data(), cores.size());
    m.desenho.assign(m.barras, FormaBarra{});
    m.cantos = cobertura_cantos(m);
    m.geometria_desenhada = g;
  }
  // Five rows short of the base, so a full peak still lands on row 1, inside the picture.
  const int64_t u = std::max<int64_t>(int64_t{m.base} - 5, 0);
  bool mudou = inteira;
  for (uint32_t i = 0; i < m.barras; ++i) {
    const FormaBarra f = forma_barra(m, i, u);
    if (!inteira && f == m.desenho[i]) continue;
    desenhar_barra(m, int64_t{i} * m.passo, f, inteira ? nullptr : &m.desenho[i]);
    // Stored only after drawing, because desenhar_barra reads the former shape through a pointer
    // to this very entry.
    m.desenho[i] = f;
    mudou = true;
  }
  // A new version is taken just when pixels changed, so an unchanged number means the same
  // picture.
  if (mudou) m.versao = nova_versao();
  return mudou;
}

double nivel_medidor_microfone(double nivel, bool mudo) {
  if (mudo || !(nivel > 0.016)) return 0;
  // Maps -36..0 dB to 0..1: a level of 0.1 is -20 dB and gives about 0.44. The cut at 0.016 lies
  // just above -36 dB, so the bar starts near 0, and it keeps zero, negative and NaN levels away
  // from the logarithm.
  return entre(std::log10(nivel) * 20 / 36 + 1, 0, 1);
}

std::pair<double, double> tamanho_medidor_midia(double largura_cartao, double altura_cartao) {
  // A card 250 high gives a meter of 75. The width is not limited here and may be negative on a
  // very narrow card; novo_medidor raises such a size to 1.
  return {largura_cartao - 48, std::clamp(altura_cartao - 175, 24.0, 150.0)};
}

}  // namespace vu
