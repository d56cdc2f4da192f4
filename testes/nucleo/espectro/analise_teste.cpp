/*
 * Checks the spectrum analysis numerically, from the mapping of FFT bins to bands to the bar
 * heights and the bass level. The analysis state keeps the magnitudes, which barras fills and
 * grave reads, so barras has to run first unless a test writes the magnitudes itself. The state
 * also holds one decaying reference level for the bars and another for the bass, so results depend
 * on the order of calls and on the seconds passed as dt. Transform results are compared with a
 * slow direct DFT.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "nucleo/espectro/analise.h"

namespace {

using espectro::BandaEspectro;

constexpr double taxa48 = 48000.0;
constexpr double taxa44 = 44100.0;
constexpr std::size_t N = espectro::tamanho_fft;

// A whole bin number fits that many full cycles into the block, while a fractional one spreads
// over neighbouring bins. The rate cancels out of the phase, which is in effect 2 pi * bin * n /
// N.
std::vector<double> seno(double bin, double amplitude, double taxa = taxa48) {
  std::vector<double> x(N);
  const double f = bin * taxa / N;
  for (std::size_t n = 0; n < N; ++n) x[n] = amplitude * std::sin(2 * std::numbers::pi * f * n / taxa);
  return x;
}

// Bands are half-open, so a bin on a boundary belongs to the band that starts there. A bin outside
// them all records a failure and returns 0, which lets the caller carry on.
std::size_t banda_do_bin(const std::vector<BandaEspectro>& bandas, uint32_t bin) {
  for (std::size_t i = 0; i < bandas.size(); ++i)
    if (bandas[i].primeiro <= bin && bin < bandas[i].fim) return i;
  ADD_FAILURE() << "bin " << bin << " sem banda";
  return 0;
}

TEST(MapaBandas, LinhasConhecidasA48kHz) {
  const auto b60 = espectro::mapa_bandas(60, taxa48);
  ASSERT_EQ(b60.size(), 60u);
  EXPECT_EQ(b60[0], (BandaEspectro{1, 2, -4.0}));
  // At the low end a band would be narrower than one bin, so it is widened to a single bin of
  // 23.4375 Hz.
  for (std::size_t i = 0; i <= 11; ++i) EXPECT_EQ(b60[i].fim - b60[i].primeiro, 1u) << i;
  EXPECT_EQ(b60[30].primeiro, 35u);
  EXPECT_EQ(b60[30].fim, 38u);
  EXPECT_NEAR(b60[30].inclinacao, -0.676, 5e-4);
  EXPECT_EQ(b60[59].primeiro, 618u);
  EXPECT_EQ(b60[59].fim, 683u);
  EXPECT_NEAR(b60[59].inclinacao, 11.791, 5e-4);

  const auto b8 = espectro::mapa_bandas(8, taxa48);
  // Nine edges for eight bands: band i runs from limites[i] up to, but not including, limites[i +
  // 1].
  const uint32_t limites[] = {1, 4, 8, 17, 35, 73, 153, 323, 683};
  const double inclinacoes[] = {-4, -4, -4, -2.144, 1.02, 4.215, 7.439, 10.678};
  ASSERT_EQ(b8.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(b8[i].primeiro, limites[i]) << i;
    EXPECT_EQ(b8[i].fim, limites[i + 1]) << i;
    EXPECT_NEAR(b8[i].inclinacao, inclinacoes[i], 5e-4) << i;
  }
}

TEST(MapaBandas, FormaEmCadaTaxaEContagem) {
  struct Caso {
    std::size_t n;
    double taxa;
    uint32_t fim_ultima;  // ceil(16000 / bin width), or 1024 once the bands run past it
  };
  // At 48 kHz 16000 / 23.4375 is 682.67, giving 683; at 44.1 kHz it is 743.04, giving 744. Since a
  // band takes at least one bin, 2000 bands use up the 1023 available and the rest pile up on the
  // last one.
  const Caso casos[] = {{1, taxa48, 683},   {1, taxa44, 744},     {60, taxa44, 744},
                        {120, taxa48, 683}, {2000, taxa48, 1024}, {3000, taxa44, 1024}};
  for (const auto& c : casos) {
    const auto b = espectro::mapa_bandas(c.n, c.taxa);
    ASSERT_EQ(b.size(), c.n);
    EXPECT_EQ(b.front().primeiro, 1u) << c.n;  // DC is in no band
    EXPECT_EQ(b.back().fim, c.fim_ultima) << c.n << " @ " << c.taxa;
    bool chegou_ao_fim = false;
    for (std::size_t i = 0; i < b.size(); ++i) {
      EXPECT_LT(b[i].primeiro, b[i].fim);
      EXPECT_LE(b[i].fim, 1024u);
      EXPECT_GE(b[i].inclinacao, -4.0);
      EXPECT_LE(b[i].inclinacao, 12.0);
      if (chegou_ao_fim) {
        // The slope is copied from the result itself, so only the bin range is compared.
        EXPECT_EQ(b[i], (BandaEspectro{1023, 1024, b[i].inclinacao})) << i;
      } else if (i > 0) {
        EXPECT_EQ(b[i].primeiro, b[i - 1].fim) << i;  // contiguous
      }
      // Updated after the checks, so the first band that ends at 1024 must still join the one
      // before it.
      chegou_ao_fim = chegou_ao_fim || b[i].fim == 1024;
    }
  }
  EXPECT_TRUE(espectro::mapa_bandas(0, taxa48).empty());
  // Nonsense rates still give well-formed bands.
  for (double t : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e12}) {
    for (const auto& b : espectro::mapa_bandas(16, t)) {
      EXPECT_LT(b.primeiro, b.fim);
      EXPECT_LE(b.fim, 1024u);
      EXPECT_FALSE(std::isnan(b.inclinacao));
    }
  }
}

TEST(Grave, BinsDe200HzPorTaxa) {
  // d - 1 whole bins in 200 Hz: 8 at 48 kHz, 9 at 44.1 kHz; bin 0 never counts.
  struct Caso {
    double taxa;
    std::size_t bin;
    bool conta;
  };
  // The extremes are bounded: at 400 Hz the 200 Hz range would pass the last bin and stops at
  // 1023, and at 1e9 Hz a bin is far wider than 200 Hz, yet bin 1 still counts.
  const Caso casos[] = {{taxa48, 0, false}, {taxa48, 1, true},   {taxa48, 8, true},   {taxa48, 9, false},
                        {taxa44, 9, true},  {taxa44, 10, false}, {400.0, 1023, true}, {1e9, 1, true}};
  for (const auto& c : casos) {
    // A new state per case, because the reference survives between calls and dt = 0 would not let
    // it fall.
    auto a = espectro::janela_hann();
    a.magnitudes.assign(1024, 0.0);
    a.magnitudes[c.bin] = 512.0;  // 0 dB after scaling
    EXPECT_DOUBLE_EQ(espectro::grave(a, c.taxa, 0.0), c.conta ? 1.0 : 0.0) << c.taxa << " bin " << c.bin;
    EXPECT_DOUBLE_EQ(a.pico_grave, c.conta ? 0.0 : -45.0);
  }
}

TEST(Grave, ReferenciaCai4_8dBPorSegundoAtePiso) {
  auto a = espectro::janela_hann();
  a.magnitudes.assign(1024, 0.0);
  a.magnitudes[3] = 512.0;
  EXPECT_DOUBLE_EQ(espectro::grave(a, taxa48, 0.03), 1.0);
  a.magnitudes[3] = 512.0 * std::pow(10.0, -12.0 / 20);  // 12 dB down
  // The level is read on an 18 dB scale below the reference. After one second the reference is at
  // -4.8, so -12 dB gives 10.8 / 18 = 0.6.
  EXPECT_NEAR(espectro::grave(a, taxa48, 1.0), (-12.0 + 4.8 + 18) / 18, 1e-9);
  EXPECT_NEAR(a.pico_grave, -4.8, 1e-9);
  a.magnitudes.assign(1024, 0.0);
  // Twenty seconds could take 96 dB off, far more than the distance to -45, so the floor is what
  // stops the fall.
  for (int i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(espectro::grave(a, taxa48, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(a.pico_grave, -45.0);
}

// Direct DFT of the windowed block in long double: the reference of the
// transform's magnitudes.
std::vector<double> dft_referencia(const std::vector<double>& x) {
  // One full turn of cosine and sine. Angles repeat every N steps, so (n * k) % N finds the value
  // for any product without computing it again.
  std::vector<long double> c(N), s(N);
  for (std::size_t i = 0; i < N; ++i) {
    c[i] = std::cos(2 * std::numbers::pi_v<long double> * i / N);
    s[i] = std::sin(2 * std::numbers::pi_v<long double> * i / N);
  }
  // The Hann window divides by N - 1, so both ends are zero. It has to match the analysis window
  // or every magnitude would differ.
  std::vector<long double> xw(N);
  for (std::size_t n = 0; n < N; ++n)
    xw[n] = x[n] * (0.5L - 0.5L * std::cos(2 * std::numbers::pi_v<long double> * n / (N - 1)));
  std::vector<double> mag(N / 2);
  for (std::size_t k = 0; k < N / 2; ++k) {
    long double re = 0, im = 0;
    for (std::size_t n = 0; n < N; ++n) {
      const std::size_t i = (n * k) % N;
      re += xw[n] * c[i];
      im -= xw[n] * s[i];
    }
    mag[k] = static_cast<double>(std::hypot(re, im));
  }
  return mag;
}

TEST(Transformada, MagnitudesContraDftDireta) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 gerador(7);
  std::uniform_real_distribution<double> ruido(-1.0, 1.0);
  std::vector<double> aleatorio(N);
  for (auto& v : aleatorio) v = ruido(gerador);
  std::vector<double> impulso(N, 0.0);
  // A single sample has a flat spectrum: each bin holds the window's value at position 1000.
  impulso[1000] = 1.0;
  std::vector<double> dois_tons = seno(100, 0.5);
  const auto t2 = seno(437.3, 0.25);
  for (std::size_t n = 0; n < N; ++n) dois_tons[n] += t2[n];
  std::vector<double> constante(N, 0.75);

  const std::pair<const char*, std::vector<double>> sinais[] = {{"seno no bin 100", seno(100, 1.0)},
                                                                {"seno fora de bin", seno(37.3, 0.8)},
                                                                {"dois tons", dois_tons},
                                                                {"ruido", aleatorio},
                                                                {"impulso", impulso},
                                                                {"constante", constante}};
  auto a = espectro::janela_hann();
  for (const auto& [nome, x] : sinais) {
    // No bands and no elapsed time: the call is made for the magnitudes it leaves behind. Sharing
    // one state across the signals also shows that nothing of an earlier block remains.
    espectro::barras(a, x, {}, 0.0);
    const auto ref = dft_referencia(x);
    ASSERT_EQ(a.magnitudes.size(), 1024u);
    double maior = 0;
    for (double m : ref) maior = std::max(maior, m);
    // The tolerance follows the loudest bin, because rounding errors scale with the whole block
    // and not with the small bin being compared.
    for (std::size_t k = 0; k < 1024; ++k)
      ASSERT_NEAR(a.magnitudes[k], ref[k], 1e-10 * maior + 1e-12) << nome << " bin " << k;
  }
  // A full-scale sine centred on a bin: amplitude/2 times the window's sum.
  espectro::barras(a, seno(100, 1.0), {}, 0.0);
  EXPECT_NEAR(a.magnitudes[100], 0.5 * 1023.5, 1e-4);
  // The product above is 511.75. With 512 taken as 0 dB, as in the bass tests, that is about
  // -0.004 dB, inside the tolerance.
  EXPECT_NEAR(20 * std::log10(a.magnitudes[100] * a.escala), 0.0, 0.01);
}

TEST(Barras, ReferenciaSegueONivelECai6dBPorSegundo) {
  const auto bandas = espectro::mapa_bandas(60, taxa48);
  const std::size_t alvo = banda_do_bin(bandas, 100);
  auto a = espectro::janela_hann();
  auto v = espectro::barras(a, seno(100, 1.0), bandas, 0.033);
  ASSERT_EQ(v.size(), 60u);
  EXPECT_DOUBLE_EQ(v[alvo], 1.0);  // the loudest band sets the reference
  const double topo = a.pico_barras;
  // The sine sits at about 0 dB, so the band's slope alone sets the reference.
  EXPECT_NEAR(topo, bandas[alvo].inclinacao, 0.02);
  for (double x : v) {
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 1.0);
  }
  // 20 dB quieter: the reference falls 6 dB per second of dt until it meets
  // the new loudest level.
  const auto baixo = seno(100, 0.1);
  // The fourth step would reach topo - 24 but stops at the new level, 20 dB down.
  const double esperados[] = {topo - 6, topo - 12, topo - 18, topo - 20, topo - 20};
  for (double esperado : esperados) {
    v = espectro::barras(a, baixo, bandas, 1.0);
    EXPECT_NEAR(a.pico_barras, esperado, 1e-6);
    // A bar covers the 40 dB below the reference, raised to the power 1.6. In the first step the
    // level is 14 dB under the reference: 26 / 40 = 0.65, which gives about 0.50.
    EXPECT_NEAR(v[alvo], std::pow(std::clamp((topo - 20 - (esperado - 40)) / 40, 0.0, 1.0), 1.6), 1e-6);
  }
  // dt = 0 holds the reference unless something louder arrives.
  espectro::barras(a, seno(100, 0.01), bandas, 0.0);
  EXPECT_NEAR(a.pico_barras, topo - 20, 1e-6);
  espectro::barras(a, seno(100, 1.0), bandas, 0.0);
  EXPECT_NEAR(a.pico_barras, topo, 1e-6);
}

TEST(Barras, PisoDe55dB) {
  const auto bandas = espectro::mapa_bandas(8, taxa48);
  auto a = espectro::janela_hann();
  // About -70 dB: above the gate, below the floor of the reference.
  const auto x = seno(60, std::pow(10.0, -70.0 / 20));
  for (int i = 0; i < 5; ++i) {
    const auto v = espectro::barras(a, x, bandas, 0.2);
    EXPECT_DOUBLE_EQ(a.pico_barras, -55.0);
    const std::size_t b = banda_do_bin(bandas, 60);
    // The bar is measured from -55 - 40 = -95 dB. With this band's slope of about 1 dB the level
    // is near -69, so the bar stands at about 0.50 instead of filling up.
    const double nivel = 20 * std::log10(a.magnitudes[60] * a.escala) + bandas[b].inclinacao;
    EXPECT_NEAR(v[b], std::pow((nivel + 95) / 40, 1.6), 1e-3);
  }
}

TEST(Barras, PortaDeSilencio) {
  const auto bandas = espectro::mapa_bandas(60, taxa48);
  std::vector<double> nan(N, std::numeric_limits<double>::quiet_NaN());
  const std::pair<const char*, std::vector<double>> casos[] = {{"zeros", std::vector<double>(N, 0.0)},
                                                               {"-90 dB", seno(100, std::pow(10.0, -90.0 / 20))},
                                                               {"NaN", nan},
                                                               {"bloco curto", std::vector<double>(10, 0.0)}};
  for (const auto& [nome, x] : casos) {
    auto a = espectro::janela_hann();
    // Preset values reveal any change: without the gate, dt = 0.1 would lower the bar reference by
    // 0.6 dB.
    a.pico_barras = -20.0;
    a.pico_grave = -30.0;
    const auto v = espectro::barras(a, x, bandas, 0.1);
    EXPECT_EQ(v, std::vector<double>(60, 0.0)) << nome;
    EXPECT_DOUBLE_EQ(a.pico_barras, -20.0) << nome;
    // The bass has no gate: it reads 0 and its reference falls toward -45.
    EXPECT_DOUBLE_EQ(espectro::grave(a, taxa48, 1.0), 0.0) << nome;
    EXPECT_DOUBLE_EQ(a.pico_grave, -34.8) << nome;
  }
  // Just above the gate the bars move again.
  auto a = espectro::janela_hann();
  // At -90 dB the bars stay at zero and at -70 dB they rise, so the gate lies between the two.
  const auto v = espectro::barras(a, seno(100, std::pow(10.0, -70.0 / 20)), bandas, 0.1);
  EXPECT_GT(v[banda_do_bin(bandas, 100)], 0.0);
}

}  // namespace
