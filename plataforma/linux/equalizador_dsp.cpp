#include "plataforma/linux/equalizador_dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plataforma::nativo {

namespace {

// The glide: towards the value wanted with this time constant (95% of a
// small change is heard within 45 ms), but no faster than this many dB a
// second, so that even a 60 Hz tone's amplitude moves slowly enough beside
// its own swing that no sample steps further than the louder tone does: a
// whole 24 dB swing takes some 120 ms.
constexpr double segundos_deslize = 0.015;
constexpr double db_por_segundo = 200;
// Closer than this, a value is where it is wanted: it takes the exact value,
// so the steady response is the cookbook's to the last bit.
constexpr double perto_db = 1e-4;
constexpr double perto = 1e-6;

double linear(double db) { return std::pow(10.0, db / 20.0); }

bool finito(double v) { return std::isfinite(v); }

}  // namespace

TipoBiquad tipo_biquad(std::string_view tipo) {
  if (tipo == "LSC") return TipoBiquad::grave;
  if (tipo == "PK") return TipoBiquad::pico;
  return TipoBiquad::agudo;
}

ControlesEq::ControlesEq() {
  for (auto& t : tipo_) t.store(static_cast<int>(TipoBiquad::pico), std::memory_order_relaxed);
  for (auto& f : freq_) f.store(1000, std::memory_order_relaxed);
  for (auto& q : q_) q.store(1, std::memory_order_relaxed);
  for (auto& g : ganho_) g.store(0, std::memory_order_relaxed);
}

void ControlesEq::definir(double preamp_db, std::span<const ControleBanda> bandas) {
  const std::size_t n = std::min<std::size_t>(bandas.size(), maximo_bandas);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& b = bandas[i];
    tipo_[i].store(static_cast<int>(b.tipo), std::memory_order_relaxed);
    // Values the filters cannot take are clamped to ones they can.
    freq_[i].store(finito(b.freq) ? std::clamp(b.freq, 10.0, 96000.0) : 1000.0, std::memory_order_relaxed);
    q_[i].store(finito(b.q) ? std::clamp(b.q, 0.01, 100.0) : 1.0, std::memory_order_relaxed);
    ganho_[i].store(finito(b.ganho) ? std::clamp(b.ganho, -60.0, 60.0) : 0.0, std::memory_order_relaxed);
  }
  preamp_db_.store(finito(preamp_db) ? std::clamp(preamp_db, -60.0, 0.0) : 0.0, std::memory_order_relaxed);
  bandas_.store(static_cast<int>(n), std::memory_order_release);
}

CadeiaEq::CadeiaEq(const ControlesEq& controles) : controles_(controles) {
  const double taxa = taxa_;
  taxa_ = 0;
  definir_taxa(taxa);
}

void CadeiaEq::definir_taxa(double taxa) {
  if (!(taxa > 0) || taxa == taxa_) return;
  taxa_ = taxa;
  k_ = 1 - std::exp(-static_cast<double>(bloco) / (taxa_ * segundos_deslize));
  maximo_db_ = db_por_segundo * static_cast<double>(bloco) / taxa_;
  for (int b = 0; b < bandas_; ++b) coef_[static_cast<std::size_t>(b)] = calcular(atual_[static_cast<std::size_t>(b)]);
}

void CadeiaEq::ler_alvo() {
  const auto& c = controles_;
  const int n = c.bandas_.load(std::memory_order_acquire);
  for (int b = 0; b < n; ++b) {
    const auto i = static_cast<std::size_t>(b);
    alvo_[i].tipo = static_cast<TipoBiquad>(c.tipo_[i].load(std::memory_order_relaxed));
    alvo_[i].log_freq = std::log2(c.freq_[i].load(std::memory_order_relaxed));
    alvo_[i].q = c.q_[i].load(std::memory_order_relaxed);
    alvo_[i].ganho = c.ganho_[i].load(std::memory_order_relaxed);
  }
  preamp_db_alvo_ = c.preamp_db_.load(std::memory_order_relaxed);
  if (primeiro_) {
    primeiro_ = false;
    bandas_ = n;
    atual_ = alvo_;
    preamp_db_ = preamp_db_alvo_;
    preamp_ = linear(preamp_db_);
    for (int b = 0; b < n; ++b) coef_[static_cast<std::size_t>(b)] = calcular(atual_[static_cast<std::size_t>(b)]);
    return;
  }
  // A band added starts flat, as if it had been there, and glides to its
  // gain; a band of another kind takes its kind at once (the band table
  // never changes kinds: this only keeps the filter sound).
  for (int b = bandas_; b < n; ++b) {
    const auto i = static_cast<std::size_t>(b);
    atual_[i] = alvo_[i];
    atual_[i].ganho = 0;
    for (auto& canal : estado_) canal[i] = {};
    coef_[i] = calcular(atual_[i]);
  }
  bandas_ = n;
  for (int b = 0; b < n; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (atual_[i].tipo != alvo_[i].tipo) {
      atual_[i].tipo = alvo_[i].tipo;
      coef_[i] = calcular(atual_[i]);
    }
  }
}

bool CadeiaEq::aproximar() {
  const double k = k_, maximo_db = maximo_db_;
  const auto seguir = [k](double& v, double alvo, double limite, double maximo = HUGE_VAL) {
    if (v == alvo) return false;
    v = std::abs(alvo - v) < limite ? alvo : v + std::clamp((alvo - v) * k, -maximo, maximo);
    return true;
  };
  bool mudou = false;
  // The preamp glides in dB, as the gains do, so that a band raised and the
  // preamp lowered with it keep the level between them.
  if (seguir(preamp_db_, preamp_db_alvo_, perto_db, maximo_db)) {
    preamp_ = linear(preamp_db_);
    mudou = true;
  }
  for (int b = 0; b < bandas_; ++b) {
    const auto i = static_cast<std::size_t>(b);
    auto& p = atual_[i];
    const auto& a = alvo_[i];
    bool banda = seguir(p.ganho, a.ganho, perto_db, maximo_db);
    banda = seguir(p.log_freq, a.log_freq, perto) || banda;
    banda = seguir(p.q, a.q, perto) || banda;
    deslizando_[i] = banda;
    if (banda) {
      coef_antes_[i] = coef_[i];
      coef_[i] = calcular(p);
    }
    mudou = mudou || banda;
  }
  return mudou;
}

CadeiaEq::Coeficientes CadeiaEq::calcular(const Parametros& p) const {
  const double A = std::pow(10.0, p.ganho / 40.0);
  // Past Nyquist a band has no meaning, and at it the filter would ring.
  const double w0 = 2 * std::numbers::pi * std::min(std::exp2(p.log_freq), 0.45 * taxa_) / taxa_;
  const double c = std::cos(w0), s = std::sin(w0);
  const double alpha = s / (2 * p.q);
  const double ra = std::sqrt(A);
  double b0, b1, b2, a0, a1, a2;
  switch (p.tipo) {
    case TipoBiquad::grave:
      b0 = A * ((A + 1) - (A - 1) * c + 2 * ra * alpha);
      b1 = 2 * A * ((A - 1) - (A + 1) * c);
      b2 = A * ((A + 1) - (A - 1) * c - 2 * ra * alpha);
      a0 = (A + 1) + (A - 1) * c + 2 * ra * alpha;
      a1 = -2 * ((A - 1) + (A + 1) * c);
      a2 = (A + 1) + (A - 1) * c - 2 * ra * alpha;
      break;
    case TipoBiquad::pico:
      b0 = 1 + alpha * A;
      b1 = -2 * c;
      b2 = 1 - alpha * A;
      a0 = 1 + alpha / A;
      a1 = -2 * c;
      a2 = 1 - alpha / A;
      break;
    default:
      b0 = A * ((A + 1) + (A - 1) * c + 2 * ra * alpha);
      b1 = -2 * A * ((A - 1) + (A + 1) * c);
      b2 = A * ((A + 1) + (A - 1) * c - 2 * ra * alpha);
      a0 = (A + 1) - (A - 1) * c + 2 * ra * alpha;
      a1 = 2 * ((A - 1) - (A + 1) * c);
      a2 = (A + 1) - (A - 1) * c - 2 * ra * alpha;
      break;
  }
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

void CadeiaEq::processar(const float* const* entrada, float* const* saida, uint32_t canais, uint32_t n) {
  ler_alvo();
  for (uint32_t c = maximo_canais; c < canais; ++c)
    if (saida[c] != entrada[c]) std::copy(entrada[c], entrada[c] + n, saida[c]);
  canais = std::min<uint32_t>(canais, maximo_canais);
  std::array<double, bloco> buf;
  for (uint32_t feito = 0; feito < n;) {
    const uint32_t m = std::min(bloco, n - feito);
    const double preamp_antes = preamp_;
    const bool deslizando = aproximar();
    const double passo = 1.0 / m;
    for (uint32_t c = 0; c < canais; ++c) {
      const float* x = entrada[c] + feito;
      if (deslizando) {
        const double dg = (preamp_ - preamp_antes) * passo;
        double g = preamp_antes;
        for (uint32_t i = 0; i < m; ++i) {
          g += dg;
          buf[i] = x[i] * g;
        }
      } else {
        for (uint32_t i = 0; i < m; ++i) buf[i] = x[i] * preamp_;
      }
      for (int b = 0; b < bandas_; ++b) {
        const auto bi = static_cast<std::size_t>(b);
        auto& e = estado_[c][bi];
        double z1 = e.z1, z2 = e.z2;
        const Coeficientes& k = coef_[bi];
        if (!deslizando || !deslizando_[bi]) {
          for (uint32_t i = 0; i < m; ++i) {
            const double v = buf[i];
            const double y = k.b0 * v + z1;
            z1 = k.b1 * v - k.a1 * y + z2;
            z2 = k.b2 * v - k.a2 * y;
            buf[i] = y;
          }
        } else {
          // The coefficients move linearly from the last block's to this
          // one's; the state carries on.
          const Coeficientes& a = coef_antes_[bi];
          const double d0 = (k.b0 - a.b0) * passo, d1 = (k.b1 - a.b1) * passo, d2 = (k.b2 - a.b2) * passo,
                       e1 = (k.a1 - a.a1) * passo, e2 = (k.a2 - a.a2) * passo;
          double b0 = a.b0, b1 = a.b1, b2 = a.b2, a1 = a.a1, a2 = a.a2;
          for (uint32_t i = 0; i < m; ++i) {
            b0 += d0;
            b1 += d1;
            b2 += d2;
            a1 += e1;
            a2 += e2;
            const double v = buf[i];
            const double y = b0 * v + z1;
            z1 = b1 * v - a1 * y + z2;
            z2 = b2 * v - a2 * y;
            buf[i] = y;
          }
        }
        // A denormal tail of silence costs far more than the sound did.
        e.z1 = std::abs(z1) < 1e-30 ? 0 : z1;
        e.z2 = std::abs(z2) < 1e-30 ? 0 : z2;
      }
      float* y = saida[c] + feito;
      for (uint32_t i = 0; i < m; ++i) y[i] = static_cast<float>(buf[i]);
    }
    feito += m;
  }
}

}  // namespace plataforma::nativo
