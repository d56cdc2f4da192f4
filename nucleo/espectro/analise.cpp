#include "nucleo/espectro/analise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "nucleo/comum/numeros.h"

namespace espectro {

namespace {

constexpr unsigned bits_fft = 11;  // 2^11 = 2048
constexpr double hz_inicio = 40.0;
constexpr double razao_faixa = 400.0;  // 40 Hz * 400 = 16 kHz
constexpr double piso_db = 1e-9;       // -180 dB
constexpr double porta_silencio_db = -85.0;
constexpr double queda_barras_db_s = 6.0;
constexpr double piso_barras_db = -55.0;
constexpr double faixa_barras_db = 40.0;
constexpr double expoente_barras = 1.6;
constexpr double queda_grave_db_s = 4.8;
constexpr double piso_grave_db = -45.0;
constexpr double faixa_grave_db = 18.0;
constexpr double grave_hz_x_fft = 200.0 * tamanho_fft;  // 409600

uint16_t inverter_bits(uint32_t i) {
  uint32_t r = 0;
  for (unsigned b = 0; b < bits_fft; ++b) r |= ((i >> b) & 1u) << (bits_fft - 1 - b);
  return static_cast<uint16_t>(r);
}

double decibeis(double m, double escala) { return 20.0 * std::log10(std::max(m * escala, piso_db)); }

// Largest magnitude of bins [de, ate), NaN skipped.
double maior_magnitude(const std::vector<double>& mag, std::size_t de, std::size_t ate) {
  double m = std::numeric_limits<double>::lowest();
  ate = std::min(ate, mag.size());
  for (std::size_t k = de; k < ate; ++k)
    if (mag[k] > m) m = mag[k];  // false for NaN
  return m;
}

double entre(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;  // NaN too
  return v > hi ? hi : v;
}

}  // namespace

AnalisadorEspectro janela_hann() {
  AnalisadorEspectro a;
  for (uint32_t i = 0; i < tamanho_fft; ++i) a.inverso[i] = inverter_bits(i);
  for (uint32_t i = 0; i < tamanho_fft; ++i) {
    // Symmetric Hann: the denominator is N - 1, so both ends are 0.
    const double k = a.inverso[i];
    a.janela[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / static_cast<double>(tamanho_fft - 1));
  }
  for (uint32_t s = 2; s <= tamanho_fft; s *= 2) {
    EstagioFft e;
    e.tamanho = s;
    e.giros.resize(s / 2);
    for (uint32_t k = 0; k < s / 2; ++k) {
      const double ang = -2.0 * std::numbers::pi * k / s;
      e.giros[k] = {std::cos(ang), std::sin(ang)};
    }
    a.estagios.push_back(std::move(e));
  }
  a.magnitudes.reserve(metade_fft);
  return a;
}

std::vector<BandaEspectro> mapa_bandas(std::size_t n, double taxa) {
  std::vector<BandaEspectro> bandas;
  if (n == 0) return bandas;
  bandas.reserve(n);
  const double largura = taxa / tamanho_fft;
  const double q = hz_inicio / largura;
  uint64_t borda = q > 0 ? numeros::saturar<uint64_t>(std::floor(q)) : 0;  // NaN and negatives give 0
  if (borda == 0) borda = 1;                                               // bin 0 (DC) is in no band
  for (std::size_t i = 0; i < n; ++i) {
    BandaEspectro b;
    b.primeiro = static_cast<uint32_t>(std::min<uint64_t>(borda, metade_fft - 1));
    const double alto = hz_inicio * std::pow(razao_faixa, static_cast<double>(i + 1) / static_cast<double>(n));
    const double c = std::ceil(alto / largura);
    uint64_t fim = c > 0 ? numeros::saturar<uint64_t>(c) : 0;
    fim = std::min<uint64_t>(fim, metade_fft);
    b.fim = static_cast<uint32_t>(std::max<uint64_t>(fim, b.primeiro + 1));
    const double centro = (b.primeiro + b.fim) * 0.5 * largura;
    b.inclinacao = entre(3.0 * std::log2(centro / 1000.0), -4.0, 12.0);
    borda = b.fim;
    bandas.push_back(b);
  }
  return bandas;
}

namespace {

// Radix-2 decimation in time over the bit-reversed, windowed block; leaves
// the magnitudes of bins 0..1023.
void transformar(AnalisadorEspectro& a, std::span<const double> amostras) {
  auto& re = a.re;
  auto& im = a.im;
  const std::size_t n = std::min(amostras.size(), tamanho_fft);
  for (std::size_t i = 0; i < tamanho_fft; ++i) {
    const std::size_t r = a.inverso[i];
    re[i] = (r < n ? amostras[r] : 0.0) * a.janela[i];
    im[i] = 0.0;
  }
  double* __restrict r = re.data();
  double* __restrict m = im.data();
  for (const auto& e : a.estagios) {
    const std::size_t s = e.tamanho, h = s / 2;
    const auto* __restrict giros = e.giros.data();
    // Butterflies of a stage are independent, so the order of the two loops
    // does not change a bit of the result; the short stages run twiddle-first
    // to keep their inner loops long.
    auto borboleta = [&](std::size_t topo, double c, double d) {
      const std::size_t baixo = topo + h;
      const double tr = c * r[baixo] - d * m[baixo];
      const double ti = d * r[baixo] + c * m[baixo];
      r[baixo] = r[topo] - tr;
      m[baixo] = m[topo] - ti;
      r[topo] = r[topo] + tr;
      m[topo] = m[topo] + ti;
    };
    if (h < 8) {
      for (std::size_t j = 0; j < h; ++j)
        for (std::size_t k = 0; k < tamanho_fft; k += s) borboleta(k + j, giros[j][0], giros[j][1]);
    } else {
      for (std::size_t k = 0; k < tamanho_fft; k += s)
        for (std::size_t j = 0; j < h; ++j) borboleta(k + j, giros[j][0], giros[j][1]);
    }
  }
  a.magnitudes.resize(metade_fft);
  for (std::size_t k = 0; k < metade_fft; ++k) a.magnitudes[k] = std::hypot(re[k], im[k]);
}

}  // namespace

std::vector<double> barras(AnalisadorEspectro& a, std::span<const double> amostras,
                           std::span<const BandaEspectro> bandas, double dt) {
  transformar(a, amostras);
  if (!(dt >= 0)) dt = 0;  // a NaN would stick in the reference for good
  std::vector<double> niveis(bandas.size());
  if (bandas.empty()) return niveis;
  double maior = std::numeric_limits<double>::lowest();
  for (std::size_t i = 0; i < bandas.size(); ++i) {
    niveis[i] = decibeis(maior_magnitude(a.magnitudes, bandas[i].primeiro, bandas[i].fim), a.escala);
    maior = std::max(maior, niveis[i]);
  }
  // Silence gate: the reference keeps its value, so music that resumes is
  // measured against the level it had.
  if (maior < porta_silencio_db) return std::vector<double>(bandas.size(), 0.0);
  maior = std::numeric_limits<double>::lowest();
  for (std::size_t i = 0; i < bandas.size(); ++i) {
    niveis[i] += bandas[i].inclinacao;
    maior = std::max(maior, niveis[i]);
  }
  // Automatic gain: falls 6 dB/s, jumps up at once, never below -55 dB.
  a.pico_barras = std::max(std::max(a.pico_barras - queda_barras_db_s * dt, maior), piso_barras_db);
  const double base = a.pico_barras - faixa_barras_db;
  for (auto& v : niveis) v = std::pow(entre((v - base) / faixa_barras_db, 0.0, 1.0), expoente_barras);
  return niveis;
}

double grave(AnalisadorEspectro& a, double taxa, double dt) {
  if (!(dt >= 0)) dt = 0;  // a NaN would stick in the reference for good
  // d - 1 whole bins make up 200 Hz; bin 0 (DC) is left out.
  const double q = std::floor(grave_hz_x_fft / taxa);
  // Below 400 Hz the range would pass the 1024 magnitudes.
  const uint64_t inteiros = q > 0 ? std::min<uint64_t>(numeros::saturar<uint64_t>(q), metade_fft - 1) : 0;
  const uint64_t d = std::max<uint64_t>(inteiros + 1, 2);
  const double nivel = decibeis(maior_magnitude(a.magnitudes, 1, d), a.escala);
  a.pico_grave = std::max(std::max(a.pico_grave - queda_grave_db_s * dt, nivel), piso_grave_db);
  return entre((nivel - a.pico_grave + faixa_grave_db) / faixa_grave_db, 0.0, 1.0);
}

}  // namespace espectro
