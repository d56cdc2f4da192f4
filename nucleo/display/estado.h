#pragma once
// The serial display's shared record: the settings the worker runs with and
// the status the window shows, behind one lock, with the condition variable
// that wakes the worker.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "json/escrita.h"

namespace display {

// The default `display` section of config.json: ligado, porta, ultima, girar,
// tela, foco, apagar, brilho.
json::Valor config_padrao();
// Any value found in config.json (null when absent) as a complete section.
json::Valor normalizar_config(const json::Valor& valor);
// {"status":"desligado","detalhe":"","porta":"","versao":"","reinicio":"","blk":false,"taxa":0}
json::Valor status_inicial();

struct EstadoDisplay {
  std::mutex trava;
  std::condition_variable sinal;  // wakes the display worker

  // Everything below is guarded by `trava`.
  json::Valor config = config_padrao();  // a copy of the configuration's section
  uint64_t contador_config = 0;          // increased at each hand-over
  std::set<std::string> portas_tentadas;
  json::Valor status = status_inicial();  // "conectado" while a display answers
  std::string porta_lembrada;
  bool parar = false;
  bool iniciado = false;
};

}  // namespace display
