#pragma once
// The network over POSIX sockets.
#include <memory>

#include "nucleo/plataforma/rede.h"

namespace plataforma::nativo {

std::shared_ptr<Rede> criar_rede();

}  // namespace plataforma::nativo
