#pragma once
// Spectrum of the audio that is playing: the last 2048 mono samples become bar
// levels on a logarithmic frequency scale (40 Hz to 16 kHz) and one bass
// level, all 0..1, under an automatic gain that follows the loudest recent
// level. Pure computation; one analyser per capture thread.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace espectro {

inline constexpr std::size_t tamanho_fft = 2048;
inline constexpr std::size_t metade_fft = tamanho_fft / 2;

struct BandaEspectro {
  uint32_t primeiro = 0;  // first bin, inclusive
  uint32_t fim = 0;       // end bin, exclusive; primeiro < fim <= 1024
  double inclinacao = 0;  // dB added to the band's level
  friend bool operator==(const BandaEspectro&, const BandaEspectro&) = default;
};

struct EstagioFft {
  uint32_t tamanho = 0;                      // butterfly span s = 2, 4, ..., 2048
  std::vector<std::array<double, 2>> giros;  // (cos, sin) of -2*pi*k/s, k < s/2
};

struct AnalisadorEspectro {
  std::array<uint16_t, tamanho_fft> inverso{};  // i with its 11 bits reversed
  std::array<double, tamanho_fft> janela{};     // Hann window, in bit-reversed order
  std::vector<EstagioFft> estagios;             // 11, smallest first
  std::vector<double> magnitudes;               // bins 0..1023 of the last block
  double escala = 1.0 / 512.0;                  // magnitude -> full scale before dB
  double pico_barras = -55.0;                   // bar reference, dB
  double pico_grave = -45.0;                    // bass reference, dB
  // Scratch of the transform, kept so a step allocates nothing.
  std::array<double, tamanho_fft> re{}, im{};
};

AnalisadorEspectro janela_hann();

// n bands for the given sample rate; every band holds at least one bin.
std::vector<BandaEspectro> mapa_bandas(std::size_t n, double taxa);

// One level per band, 0..1. Uses the first 2048 samples (oldest first; a
// shorter list reads as zeros past its end); dt is the time since the previous
// analysis in seconds. Leaves the block's magnitudes in the analyser.
std::vector<double> barras(AnalisadorEspectro& a, std::span<const double> amostras,
                           std::span<const BandaEspectro> bandas, double dt);

// Bass level 0..1 from the magnitudes of the last `barras`.
double grave(AnalisadorEspectro& a, double taxa, double dt);

}  // namespace espectro
