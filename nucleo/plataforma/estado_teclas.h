#pragma once
// The keyboard's current state as the system sees it, whatever window has
// the focus (GetAsyncKeyState on Windows), and the system's name of a key
// (GetKeyNameTextW of its scan code), which follows the system's language.
#include <cstdint>
#include <string>

namespace plataforma {

class EstadoTeclas {
 public:
  virtual ~EstadoTeclas() = default;
  // The key of this virtual-key code is down now.
  virtual bool pressionada(uint16_t vk) = 0;
  // The system's name of the key; empty when it has none.
  virtual std::string nome(uint16_t vk) = 0;
};

}  // namespace plataforma
