#include "nucleo/vu/medidor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nucleo/comum/numeros.h"

namespace vu {

namespace {

constexpr double dt_maximo = 0.1;
constexpr double espera_pico = 0.18;
constexpr uint32_t minimo_barras = 8;
constexpr uint32_t minimo_altura = 16;
// Keeps the size arithmetic in range; no window is this large.
constexpr int64_t maior_lado = 1 << 16;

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
  m.barras = static_cast<uint32_t>(
      std::max<int64_t>((std::max<int64_t>(w, m.largura_barra) + folga) / m.passo, minimo_barras));
  m.largura = m.barras * m.passo - static_cast<uint32_t>(folga);
  m.deslocamento = w > m.largura ? static_cast<uint32_t>((w - m.largura) / 2) : 0;
  m.base = numeros::arredondar_para<uint32_t>(0.76 * m.altura);
  m.espaco_reflexo = static_cast<uint32_t>(std::max<int64_t>(int64_t{m.altura} - m.base - 2, 1));
  m.folga_reflexo = 2;
  m.raio = compacto ? 3 : 4;
  m.nivel.assign(m.barras, 0.0);
  m.pico.assign(m.barras, 0.0);
  m.espera.assign(m.barras, 0.0);
  m.ultimo = m.inicio = relogio.monotonico();
  desenhar_medidor(m);
  return m;
}

bool atualizar_medidor(MedidorVu& m, plataforma::Relogio& relogio, std::optional<std::span<const float>> barras,
                       double amplitude) {
  const auto agora = relogio.monotonico();
  const double dt = entre(segundos(m.ultimo, agora), 0, dt_maximo);
  m.ultimo = agora;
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
    if (nivel >= m.pico[i]) {
      m.pico[i] = nivel;
      m.espera[i] = espera_pico;
    } else {
      m.espera[i] -= dt;
      if (m.espera[i] < 0) m.pico[i] = std::max(m.pico[i] - queda_pico, nivel);
    }
    quieto = quieto && nivel <= 0.005 && m.pico[i] <= 0.01;
  }
  if (quieto && m.quieto) return false;
  m.quieto = quieto;
  desenhar_medidor(m);
  return true;
}

void desenhar_medidor(MedidorVu& m) {
  const int64_t W = m.largura, A = m.altura, base = m.base, lb = m.largura_barra, raio = m.raio;
  std::vector<uint8_t> mascara(static_cast<std::size_t>(W * A), 0);
  auto por = [&](int64_t x, int64_t y, uint8_t v) {
    if (x >= 0 && x < W && y >= 0 && y < A) mascara[static_cast<std::size_t>(y * W + x)] = v;
  };
  // One row of a bar, cut at the picture's edges.
  auto linha = [&](int64_t x0, int64_t y, uint8_t v) {
    if (y < 0 || y >= A) return;
    const int64_t fim = std::min(x0 + lb, W);
    for (int64_t x = std::max<int64_t>(x0, 0); x < fim; ++x) mascara[static_cast<std::size_t>(y * W + x)] = v;
  };
  constexpr int64_t altura_minima = 3, altura_pico = 2, folga_pico = 4;
  const int64_t u = std::max<int64_t>(base - 5, 0);
  for (uint32_t i = 0; i < m.barras; ++i) {
    const int64_t x0 = int64_t{i} * m.passo;
    const double nivel = m.nivel[i];
    if (nivel < 0.02) {
      // A dim stub marks a silent bar.
      for (int64_t y = base - altura_minima; y < base; ++y) linha(x0, y, 70);
    } else {
      const int64_t F = std::clamp<int64_t>(numeros::arredondar_par_para<int64_t>(nivel * u), altura_minima, base);
      const double H = numeros::arredondar((0.55 + 0.45 * std::min(2 * nivel, 1.0)) * 255);
      const int64_t topo = base - F;
      const int64_t redondas = F >= raio ? raio : 0;
      for (int64_t r = 0; r < redondas; ++r) {
        // Rounded top: coverage of a circle of radius `raio` at the corners.
        for (int64_t c = 0; c < lb; ++c) {
          const double cx = c + 0.5;
          const double dx = cx - entre(cx, static_cast<double>(raio), static_cast<double>(lb - raio));
          const double dy = (r + 0.5) - static_cast<double>(raio);
          por(x0 + c, topo + r, byte(H * entre(static_cast<double>(raio) - std::sqrt(dx * dx + dy * dy) + 0.5, 0, 1)));
        }
      }
      const uint8_t cheio = byte(H);
      for (int64_t y = topo + redondas; y < base; ++y) linha(x0, y, cheio);
      // Reflection below the baseline, fading from 80 to 0.
      const int64_t R = std::min<int64_t>(m.espaco_reflexo, numeros::arredondar_para<int64_t>(0.35 * F));
      for (int64_t r = 0; r < R; ++r) {
        linha(x0, base + m.folga_reflexo + r,
              byte(std::max(80.0 * (1.0 - static_cast<double>(r) / static_cast<double>(R)), 0.0)));
      }
    }
    if (m.pico[i] > 0.04) {
      const int64_t topo =
          std::max<int64_t>(base - folga_pico - numeros::arredondar_par_para<int64_t>(m.pico[i] * u), 0);
      for (int64_t y = topo; y < topo + altura_pico; ++y) linha(x0, y, 235);
    }
  }
  // Tint: the violet-blue gradient from left to right, the mask as alpha.
  m.imagem.largura = m.largura;
  m.imagem.altura = m.altura;
  m.imagem.pixels.resize(static_cast<std::size_t>(W * A) * 4);
  const double d = W > 1 ? static_cast<double>(W - 1) : 1.0;
  // Bytes R, G, B, A in memory order, built as one word a pixel.
  std::vector<uint8_t> cores(static_cast<std::size_t>(W) * 4);
  for (int64_t x = 0; x < W; ++x) {
    const double t = static_cast<double>(x) / d;
    uint8_t* c = &cores[static_cast<std::size_t>(x) * 4];
    c[0] = byte(61 + 79 * t);
    c[1] = byte(123 - 41 * t);
    c[2] = 255;
    c[3] = 0;
  }
  uint8_t* p = m.imagem.pixels.data();
  const uint8_t* a = mascara.data();
  for (int64_t y = 0; y < A; ++y) {
    std::memcpy(p, cores.data(), cores.size());
    for (int64_t x = 0; x < W; ++x) p[x * 4 + 3] = a[x];
    p += W * 4;
    a += W;
  }
}

double nivel_medidor_microfone(double nivel, bool mudo) {
  if (mudo || !(nivel > 0.016)) return 0;
  return entre(std::log10(nivel) * 20 / 36 + 1, 0, 1);
}

std::pair<double, double> tamanho_medidor_midia(double largura_cartao, double altura_cartao) {
  return {largura_cartao - 48, std::clamp(altura_cartao - 175, 24.0, 150.0)};
}

}  // namespace vu
