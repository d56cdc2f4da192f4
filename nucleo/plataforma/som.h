#pragma once
// Sound playback of a WAV file held in memory (PlaySoundW with SND_MEMORY).
#include <cstddef>
#include <cstdint>

namespace plataforma {

inline constexpr uint32_t snd_async = 0x0001;
inline constexpr uint32_t snd_nodefault = 0x0002;
inline constexpr uint32_t snd_memory = 0x0004;

class Som {
 public:
  virtual ~Som() = default;
  // Asynchronous: the bytes must stay alive while the sound plays; a later
  // call cuts the sound that is playing.
  virtual bool tocar_memoria(const uint8_t* wav, std::size_t tamanho, uint32_t flags) = 0;
};

}  // namespace plataforma
