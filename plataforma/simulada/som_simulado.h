#pragma once
// Sound playback that records what it was asked to play.
#include <mutex>
#include <vector>

#include "nucleo/plataforma/som.h"

namespace plataforma::simulada {

class SomSimulado final : public Som {
 public:
  bool tocar_memoria(const uint8_t* wav, std::size_t tamanho, uint32_t flags) override;

  struct Toque {
    const uint8_t* endereco;  // the caller's buffer, which must outlive the sound
    std::vector<uint8_t> wav;
    uint32_t flags;
  };
  // The latest sixteen, oldest first.
  std::vector<Toque> toques() const;

 private:
  mutable std::mutex trava_;
  std::vector<Toque> toques_;
};

}  // namespace plataforma::simulada
