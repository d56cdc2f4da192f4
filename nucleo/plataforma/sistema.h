#pragma once
// Every operating-system service the core uses, built once at start-up and
// handed down. Nothing reaches a service through a global.
#include <memory>

#include "plataforma/ambiente.h"
#include "plataforma/arquivos.h"
#include "plataforma/captura.h"
#include "plataforma/relogio.h"
#include "plataforma/serial.h"

namespace plataforma {

struct Sistema {
  std::shared_ptr<Relogio> relogio;
  std::shared_ptr<Ambiente> ambiente;
  std::shared_ptr<Arquivos> arquivos;
  std::shared_ptr<Captura> captura;
  std::shared_ptr<Serial> serial;
};

}  // namespace plataforma
