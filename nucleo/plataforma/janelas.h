#pragma once
// Top-level windows and their children: enumeration, title, class, state,
// the owning process, and window messages.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

using Janela = uint64_t;  // a window handle; 0 is no window

struct Retangulo {
  int32_t esquerda = 0, topo = 0, direita = 0, baixo = 0;
};

namespace mensagem {
inline constexpr uint32_t mouse_mover = 0x0200;  // WM_MOUSEMOVE
inline constexpr uint32_t comando_app = 0x0319;  // WM_APPCOMMAND
}  // namespace mensagem

class Janelas {
 public:
  virtual ~Janelas() = default;
  // Every top-level window, in the system's order (topmost first).
  virtual std::vector<Janela> listar() = 0;
  // Every descendant child window of `j`, in the system's order.
  virtual std::vector<Janela> filhas(Janela j) = 0;
  virtual bool visivel(Janela j) = 0;
  virtual bool minimizada(Janela j) = 0;
  // At most `max_caracteres` characters; empty when there is none.
  virtual std::string titulo(Janela j, size_t max_caracteres) = 0;
  virtual std::string classe(Janela j, size_t max_caracteres) = 0;
  // The owning process's id; 0 when unknown.
  virtual uint32_t processo(Janela j) = 0;
  // Full path of the owning process's executable; nothing when it cannot be read.
  virtual std::optional<std::string> executavel(Janela j) = 0;
  virtual std::optional<Retangulo> area_cliente(Janela j) = 0;
  // Queues a message and returns at once; false when it could not be queued.
  virtual bool postar(Janela j, uint32_t msg, uint64_t wparam, int64_t lparam) = 0;
  // Sends a message and waits for it at most `prazo`, giving up at once on a
  // window that does not answer; false on time-out or failure.
  virtual bool enviar(Janela j, uint32_t msg, uint64_t wparam, int64_t lparam, std::chrono::milliseconds prazo) = 0;
  // Restores a minimised window (ShowWindow SW_RESTORE); false on failure.
  virtual bool restaurar(Janela) { return false; }
  // SetForegroundWindow; false when the system refused.
  virtual bool trazer_para_frente(Janela) { return false; }
};

}  // namespace plataforma
