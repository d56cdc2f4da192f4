#pragma once
// A repeating UI timer that takes its job with every start.
#include <functional>

namespace app::vinculo {

class Temporizador {
 public:
  virtual ~Temporizador() = default;
  virtual void iniciar(int intervalo_ms, std::function<void()> tarefa) = 0;
  virtual void parar() = 0;
  virtual bool ativo() const = 0;
};

}  // namespace app::vinculo
