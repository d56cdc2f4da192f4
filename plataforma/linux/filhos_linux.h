#pragma once
// Child processes over posix_spawn (no shell), with pipes on their standard
// input and output and standard error appended to a log file.
#include "nucleo/plataforma/filhos.h"

namespace plataforma::nativo {

class ProcessosFilhosLinux final : public ProcessosFilhos {
 public:
  std::optional<std::string> executavel_proprio() override;
  std::optional<FilhoIniciado> iniciar(const std::string& programa, const std::vector<std::string>& argumentos,
                                       const std::string& log_erros) override;
};

}  // namespace plataforma::nativo
