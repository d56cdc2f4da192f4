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
#include <string_view>

#include "nucleo/json/escrita.h"

namespace display {

// What the controller and the worker act on in the `display` section, over
// the defaults: `ligado` only as a JSON true, `porta` and `ultima` as texts.
struct AjustesDisplay {
  bool ligado = false;
  std::string porta = "auto";
  std::string ultima;
};
AjustesDisplay ler_ajustes_display(const json::Valor& secao);

// The default `display` section of config.json: ligado, porta, ultima, girar,
// tela, foco, apagar, brilho.
json::Valor config_padrao();
// Any value found in config.json (null when absent) as a complete section.
json::Valor normalizar_config(const json::Valor& valor);
// The key's text trimmed of white space and upper-cased (a value that is no
// text as its JSON text); `padrao` unchanged when the key is missing.
std::string texto_config(const json::Valor& secao, std::string_view chave, std::string_view padrao);
// Whether the whole text is COM and one to three ASCII digits.
bool regex_porta_com(std::string_view texto);
// {"status":"desligado","detalhe":"","porta":"","versao":"","reinicio":"","blk":false,"taxa":0}
json::Valor status_inicial();

struct EstadoDisplay {
  std::mutex trava;
  // Wakes the worker from its wait between searches; whoever changes
  // `despertador` or `parar` notifies all waiters after the change.
  std::condition_variable sinal;

  // Everything below is guarded by `trava`.
  json::Valor config = config_padrao();  // a copy of the configuration's section
  uint64_t contador_config = 0;          // increased at each hand-over; the settings go out when it changes
  // Ports that opened but did not answer the greeting; skipped while they
  // stay plugged in.
  std::set<std::string> portas_tentadas;
  json::Valor status = status_inicial();  // "conectado" while a display answers
  std::string porta_lembrada;             // where a display last answered
  bool parar = false;
  bool iniciado = false;
  uint32_t despertador = 0;  // wake-up word of the worker's wait
};

}  // namespace display
