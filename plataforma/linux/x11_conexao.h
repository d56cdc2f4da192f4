#pragma once
// One X11 connection shared by a service's calls, and the trap that turns
// the protocol errors of a request into a result instead of Xlib's default
// (which ends the process).
#include <X11/Xlib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "nucleo/plataforma/janelas.h"

namespace plataforma::nativo::x11 {

struct Conexao {
  explicit Conexao(Display* d) : d(d) {}
  ~Conexao();
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;
  Display* d;
  std::mutex trava;                  // every call on `d` holds it
  std::atomic<bool> perdida{false};  // the server went away
};

// Opens the display (none: DISPLAY); null when it does not open.
std::shared_ptr<Conexao> abrir(const std::optional<std::string>& tela);

// While alive on a thread, the protocol errors that thread's requests cause
// are recorded here instead of reported; `sincronizar` waits for the server
// and says whether any came.
class ArmadilhaErros {
 public:
  explicit ArmadilhaErros(Display* d);
  ~ArmadilhaErros();
  ArmadilhaErros(const ArmadilhaErros&) = delete;
  ArmadilhaErros& operator=(const ArmadilhaErros&) = delete;
  // The first error's code since the trap was set (0: none), after a sync.
  int sincronizar();

 private:
  Display* d_;
  ArmadilhaErros* anterior_;

 public:
  int codigo = 0;
};

}  // namespace plataforma::nativo::x11

namespace plataforma::nativo {
std::shared_ptr<Janelas> criar_janelas_x11(std::shared_ptr<x11::Conexao> c);
}  // namespace plataforma::nativo
