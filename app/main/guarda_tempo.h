#pragma once
// A named step timer: a step of more than one second leaves one line in the
// error log.
#include <string>
#include <string_view>

#include "nucleo/plataforma/sistema.h"

namespace app::main {

class GuardaTempo {
 public:
  GuardaTempo(const plataforma::Sistema& sistema, std::string_view rotulo);
  ~GuardaTempo();
  GuardaTempo(const GuardaTempo&) = delete;
  GuardaTempo& operator=(const GuardaTempo&) = delete;

 private:
  const plataforma::Sistema& sistema_;
  std::string rotulo_;
  plataforma::Instante inicio_;
};

// "lento: atualizar a tela levou 1.4s"; none for a step of 1.0 s or less.
std::optional<std::string> linha_lentidao(std::string_view rotulo, double segundos);

}  // namespace app::main
