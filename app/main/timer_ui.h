#pragma once
// A repeated UI timer whose body its owner wires once: the routines that
// retune or stop their own timer drive it through this interface.

namespace app::main {

class TimerUi {
 public:
  virtual ~TimerUi() = default;
  virtual bool ativo() const = 0;
  // (Re)starts it repeating with that interval.
  virtual void iniciar(int ms) = 0;
  virtual void parar() = 0;
};

}  // namespace app::main
