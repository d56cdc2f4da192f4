/*
 * Pumps MIDI events from one channel into another, waking the interface only after each send so
 * that the tick finds the event already queued.
 */
#include "app/main/encaminhar.h"

namespace app::main {

void encaminhar_eventos_midi(comum::Receptor<controlador::EventoMidi> entrada,
                             comum::Emissor<controlador::EventoMidi> fila,
                             std::shared_ptr<const std::function<void()>> acordar) {
  while (auto item = entrada.receber()) {
    if (!fila.enviar(*item)) return;
    if (acordar && *acordar) (*acordar)();
  }
}

}  // namespace app::main
