#pragma once
// Synthetic key events, as if typed on the keyboard.
#include <cstddef>
#include <cstdint>
#include <span>

namespace plataforma {

struct EventoTecla {
  uint16_t vk = 0;         // virtual-key code
  bool soltar = false;     // key-up when true, key-down otherwise
  bool estendida = false;  // an extended key (right-hand and media keys)
  friend bool operator==(const EventoTecla&, const EventoTecla&) = default;
};

namespace tecla {
inline constexpr uint16_t midia_proxima = 0xB0;   // VK_MEDIA_NEXT_TRACK
inline constexpr uint16_t midia_anterior = 0xB1;  // VK_MEDIA_PREV_TRACK
inline constexpr uint16_t midia_parar = 0xB2;     // VK_MEDIA_STOP
inline constexpr uint16_t midia_tocar = 0xB3;     // VK_MEDIA_PLAY_PAUSE
}  // namespace tecla

class Teclado {
 public:
  virtual ~Teclado() = default;
  // Injects the events in order; the number the system accepted.
  virtual size_t enviar(std::span<const EventoTecla> eventos) = 0;
};

}  // namespace plataforma
