#pragma once
// The mute beep: a short two-note chime, falling when muting and rising when
// unmuting, synthesised once and played from a WAV held in memory, so that
// the caller never waits. Its level can follow the output's attenuation.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "nucleo/plataforma/som.h"

namespace som {

inline constexpr int taxa_bipe = 44100;
inline constexpr std::size_t amostras_por_bipe = 10804;

// The chime of the two notes f0 then f1, normalised to a peak of 1.
std::vector<double> amostras_bipe(double f0, double f1);
// min(0.07 x 10^(-L/20), 0.95) with the output's level L in dB, else 0.07.
double ganho_bipe(std::optional<float> nivel_db);
// The 44-byte header and the samples scaled by the gain, 16-bit mono PCM.
std::vector<uint8_t> wav_bipe(const std::vector<double>& amostras, double ganho);

// The process-wide beep state: the two chimes, built on the first beep, and
// two WAV slots used in turn, so that the WAV handed to the player stays
// alive until the beep after next.
class EstadoBipe {
 public:
  void tocar(plataforma::Som& som, bool ligado, std::optional<float> nivel_db);
  // The WAV of a slot (0 or 1), for inspection.
  std::vector<uint8_t> slot(int i) const;

 private:
  mutable std::mutex trava_;
  std::optional<std::array<std::vector<double>, 2>> amostras_;  // muting, unmuting
  std::array<std::vector<uint8_t>, 2> wavs_;
  // The last WAV made of each chime and the gain it was made at.
  std::array<std::optional<std::pair<double, std::vector<uint8_t>>>, 2> feitos_;
  int ultimo_ = 0;
};

// Plays the beep with the process's own state.
void tocar_bipe_mudo(plataforma::Som& som, bool ligado, std::optional<float> nivel_db);

}  // namespace som
