// The equalizer's filters on their own, fed tones in periods as PipeWire
// hands them: the steady response against the drawn curve, and changes made
// while a tone plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "nucleo/equalizador/apo.h"
#include "plataforma/linux/equalizador_dsp.h"

namespace {

using plataforma::nativo::CadeiaEq;
using plataforma::nativo::ControleBanda;
using plataforma::nativo::ControlesEq;

constexpr double taxa = 48000;
constexpr uint32_t periodo = 1024;

void definir(ControlesEq& c, const equalizador::GanhosEq& g) {
  const auto e = equalizador::estado_eq_sistema(true, g);
  std::vector<ControleBanda> bandas;
  for (const auto& f : e.filtros) bandas.push_back({plataforma::nativo::tipo_biquad(f.tipo), f.freq, f.q, f.ganho});
  c.definir(e.preamp, bandas);
}

// A tone through the chain, period by period (the two channels fed the same
// tone, the right one from a phase ahead), from sample `inicio` on; the left
// channel's output.
struct Tocador {
  ControlesEq controles;
  CadeiaEq cadeia{controles};
  double frequencia;
  std::size_t amostra = 0;

  explicit Tocador(double f) : frequencia(f) { cadeia.definir_taxa(taxa); }

  std::vector<float> tocar(std::size_t n) {
    std::vector<float> r;
    std::vector<float> esq(periodo), dir(periodo);
    while (r.size() < n) {
      const auto m = static_cast<uint32_t>(std::min<std::size_t>(periodo, n - r.size()));
      for (uint32_t i = 0; i < m; ++i) {
        const double t = static_cast<double>(amostra + i) / taxa;
        esq[i] = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * frequencia * t));
        dir[i] = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * frequencia * t + 1));
      }
      const float* de[2] = {esq.data(), dir.data()};
      float* para[2] = {esq.data(), dir.data()};  // in place, as a period may be
      cadeia.processar(de, para, 2, m);
      r.insert(r.end(), esq.begin(), esq.begin() + m);
      amostra += m;
    }
    return r;
  }
};

// The level in dB of one frequency (a quarter-scale tone is the reference).
double nivel_db(const std::vector<float>& x, double f) {
  std::complex<double> soma;
  const double w = 2 * std::numbers::pi * f / taxa;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double h = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (x.size() - 1));
    soma += std::polar(h * x[i], -w * static_cast<double>(i));
  }
  return 20 * std::log10(2 * std::abs(soma) / (0.5 * static_cast<double>(x.size())) / 0.25);
}

// The drawn curve at one frequency, the preamp included.
double curva_em(const equalizador::GanhosEq& g, double f) {
  const auto pontos = equalizador::resposta_eq(g, 8001);
  double r = pontos.back().second;
  for (std::size_t i = 1; i < pontos.size(); ++i)
    if (pontos[i].first >= f) {
      const auto [fa, da] = pontos[i - 1];
      const auto [fb, db] = pontos[i];
      r = da + (db - da) * std::log(f / fa) / std::log(fb / fa);
      break;
    }
  return r + equalizador::estado_eq_sistema(true, g).preamp;
}

TEST(CadeiaEq, RespostaFirmeEAdaCurva) {
  const equalizador::GanhosEq perfis[] = {
      {},
      {{"subgraves", 4}, {"graves", 3}, {"medios", -1}, {"presenca", 2}, {"agudos", 3}},
      {{"subgraves", 8}, {"graves", 5}, {"medgraves", 2}, {"agudos", 1}},
      {{"subgraves", -12}, {"medios", 12}, {"agudos", -12}},
      {{"agudos", 12}},
  };
  for (const auto& g : perfis) {
    for (const double f : {40.0, 60.0, 150.0, 400.0, 1000.0, 2500.0, 6000.0, 12000.0, 16000.0}) {
      SCOPED_TRACE(testing::Message() << g.size() << " bandas, " << f << " Hz");
      Tocador t(f);
      definir(t.controles, g);
      t.tocar(static_cast<std::size_t>(taxa));  // the filters settle
      EXPECT_NEAR(nivel_db(t.tocar(static_cast<std::size_t>(taxa)), f), curva_em(g, f), 0.01);
    }
  }
}

// A band moved, a profile chosen, while a tone at the band's frequency
// plays: no sample steps further than the tone itself does at its loudest,
// and the level arrives where it is wanted within a tenth of a second.
TEST(CadeiaEq, MudancaAoVivoDeslizaSemSalto) {
  struct Caso {
    const char* nome;
    double frequencia;
    equalizador::GanhosEq de, para;
  };
  const Caso casos[] = {
      {"Subgraves +12", 60, {}, {{"subgraves", 12}}},
      {"Subgraves -12", 60, {{"subgraves", 12}}, {{"subgraves", -12}}},
      {"Graves +9", 150, {}, {{"graves", 9}}},
      {"Médios -9", 1000, {}, {{"medios", -9}}},
      {"Agudos +12", 12000, {}, {{"agudos", 12}}},
      {"Plano → Graves+", 60, {}, {{"subgraves", 8}, {"graves", 5}, {"medgraves", 2}, {"agudos", 1}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Tocador t(c.frequencia);
    definir(t.controles, c.de);
    auto x = t.tocar(static_cast<std::size_t>(taxa / 2));
    definir(t.controles, c.para);
    const auto depois = t.tocar(static_cast<std::size_t>(taxa / 2));
    x.insert(x.end(), depois.begin(), depois.end());
    float pico = 0;
    for (std::size_t i = static_cast<std::size_t>(taxa / 10); i < x.size(); ++i) pico = std::max(pico, std::abs(x[i]));
    const double passo = pico * 2 * std::numbers::pi * c.frequencia / taxa;
    double maior = 0;
    for (std::size_t i = static_cast<std::size_t>(taxa / 10); i < x.size(); ++i)
      maior = std::max(maior, static_cast<double>(std::abs(x[i] - x[i - 1])));
    EXPECT_LE(maior, passo * 1.05) << "razão " << maior / passo;
    const std::vector<float> fim(x.end() - static_cast<std::ptrdiff_t>(taxa / 4), x.end());
    EXPECT_NEAR(nivel_db(fim, c.frequencia), curva_em(c.para, c.frequencia), 0.01);
  }
}

// Values the filters cannot take (a frequency past Nyquist, a zero or
// negative Q, no number at all) keep the output finite.
TEST(CadeiaEq, ValoresImpropriosDaoSomFinito) {
  Tocador t(1000);
  const ControleBanda ruins[] = {
      {plataforma::nativo::TipoBiquad::pico, 1e9, 0, 1e9},
      {plataforma::nativo::TipoBiquad::grave, std::nan(""), std::nan(""), std::nan("")},
      {plataforma::nativo::TipoBiquad::agudo, -5, -1, -1e9},
  };
  t.controles.definir(std::nan(""), ruins);
  for (const float v : t.tocar(static_cast<std::size_t>(taxa / 2))) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
