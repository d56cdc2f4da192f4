#pragma once
// The equalizer's sound: the preamp, then the band table's biquads (the
// cookbook's shelves and peaks) in series, per channel. It runs on
// PipeWire's data thread. A change of the controls glides there from what
// plays to what is wanted, a little every few samples, with the filters
// keeping their state: no step and no restart from silence, which a filter
// reset or a control moved in jumps would give.
#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

namespace plataforma::nativo {

enum class TipoBiquad : int { grave = 0, pico = 1, agudo = 2 };  // low shelf, peaking, high shelf

// A filter type of the band table ("LSC", "PK", "HSC"); any other is a high
// shelf, as the response the page draws takes it.
TipoBiquad tipo_biquad(std::string_view tipo);

struct ControleBanda {
  TipoBiquad tipo = TipoBiquad::pico;
  double freq = 1000;  // Hz
  double q = 1;
  double ganho = 0;  // dB
};

// What the UI thread wants, read by the data thread at each period. Each
// value is an atomic of its own, so the handoff takes no lock: a period that
// reads half of a change glides towards the rest at the next one.
class ControlesEq {
 public:
  static constexpr int maximo_bandas = 16;

  ControlesEq();
  // Bands beyond `maximo_bandas` are not kept.
  void definir(double preamp_db, std::span<const ControleBanda> bandas);

 private:
  friend class CadeiaEq;
  std::atomic<double> preamp_db_{0};
  std::atomic<int> bandas_{0};
  std::array<std::atomic<int>, maximo_bandas> tipo_;
  std::array<std::atomic<double>, maximo_bandas> freq_, q_, ganho_;
};

// The filters of one stream. `processar` allocates nothing and takes no
// lock; `definir_taxa` is called before the first period and on a change of
// rate (a new format), never during one.
class CadeiaEq {
 public:
  static constexpr int maximo_canais = 8;
  // Each glide step covers this many samples; within it the coefficients
  // move linearly, sample by sample.
  static constexpr uint32_t bloco = 32;

  explicit CadeiaEq(const ControlesEq& controles);
  void definir_taxa(double taxa);
  // `n` samples of `canais` planes; `saida` may be `entrada`.
  void processar(const float* const* entrada, float* const* saida, uint32_t canais, uint32_t n);

 private:
  struct Parametros {
    TipoBiquad tipo = TipoBiquad::pico;
    double log_freq = 0, q = 1, ganho = 0;
  };
  struct Coeficientes {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  };
  struct Estado {
    double z1 = 0, z2 = 0;
  };

  void ler_alvo();
  bool aproximar();  // one glide step; false once everything is where it is wanted
  Coeficientes calcular(const Parametros& p) const;

  const ControlesEq& controles_;
  double taxa_ = 48000;
  double k_ = 0, maximo_db_ = 0;  // the glide's step at this rate
  bool primeiro_ = true;          // the first period starts where it is wanted
  int bandas_ = 0;
  double preamp_db_ = 0, preamp_db_alvo_ = 0;
  double preamp_ = 1;  // linear, of preamp_db_
  std::array<Parametros, ControlesEq::maximo_bandas> atual_{}, alvo_{};
  std::array<Coeficientes, ControlesEq::maximo_bandas> coef_{}, coef_antes_{};  // this block's, the last one's
  std::array<bool, ControlesEq::maximo_bandas> deslizando_{};                   // those that differ
  std::array<std::array<Estado, ControlesEq::maximo_bandas>, maximo_canais> estado_{};
};

}  // namespace plataforma::nativo
