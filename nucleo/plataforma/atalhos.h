#pragma once
// System-wide hot keys, tied (as on Windows) to the thread that registers
// them: each listener thread makes its message queue, registers its key,
// then waits for presses until it is told to quit.
#include <cstdint>

namespace plataforma {

namespace atalho {
inline constexpr uint32_t mod_alt = 0x1;
inline constexpr uint32_t mod_ctrl = 0x2;
inline constexpr uint32_t mod_shift = 0x4;
inline constexpr uint32_t mod_win = 0x8;
inline constexpr uint32_t sem_repeticao = 0x4000;  // MOD_NOREPEAT
}  // namespace atalho

struct MensagemAtalho {
  enum class Tipo { atalho, sair, erro, outra } tipo = Tipo::outra;
  uint32_t id = 0;  // the hot key's id for Tipo::atalho
};

class Atalhos {
 public:
  virtual ~Atalhos() = default;
  // Makes the calling thread's message queue; its thread id (never 0).
  virtual uint32_t preparar_thread() = 0;
  // Registers the combination for the calling thread; false when another
  // program (or thread) already holds it.
  virtual bool registrar(uint32_t id, uint32_t mods, uint32_t vk) = 0;
  virtual bool cancelar(uint32_t id) = 0;
  // Blocks the calling thread until its next message.
  virtual MensagemAtalho esperar_mensagem() = 0;
  // Posts the quit message to that thread; false when it has no queue.
  virtual bool postar_sair(uint32_t thread) = 0;
};

}  // namespace plataforma
