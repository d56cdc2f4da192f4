#pragma once
// Soft take-over of a fixed channel by its pot: the pot drives the channel
// only once it has caught the channel's value (within two steps of it, or
// across it), and not while a change made elsewhere is fresh.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace canais {

// One fixed channel's state in the controller.
struct Pot {
  std::optional<int32_t> valor;    // the channel's value 0..127
  std::optional<int32_t> posicao;  // the pot's last position 0..127 (127 minus the MIDI value)
  double bloqueio = 0.0;           // monotonic seconds before which it may not engage
  bool engatado = false;
  bool mudo = false;
  // When the channel's target is "foco" and it is muted: the application the
  // mute reached, so that unmuting reaches that one.
  std::optional<std::string> foco_mudo{};
};

struct MovimentoPot {
  bool mostrar = false;  // put the channel in the overlay request
  bool aplicar = true;   // insert the channel into the set written at the end of the tick
};

// A pot message at position v, at monotonic time agora. ler_volume reads the
// channel target's volume when the value is not known yet.
MovimentoPot mover_pot(Pot& p, int32_t v, double agora, const std::function<std::optional<int>()>& ler_volume);
// Engaged exactly when both are known and within two steps.
void atualizar_sincronia_pot(Pot& p);

}  // namespace canais
