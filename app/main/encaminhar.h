#pragma once
// The MIDI forwarder's thread body: every item of the MIDI input channel goes
// unchanged, in order, to the controller's MIDI queue, and each wakes the UI
// thread. It ends when the input closes or the queue's receiver is gone.
#include <functional>
#include <memory>

#include "nucleo/comum/canal.h"
#include "nucleo/controlador/mensagens.h"

namespace app::main {

void encaminhar_eventos_midi(comum::Receptor<controlador::EventoMidi> entrada,
                             comum::Emissor<controlador::EventoMidi> fila,
                             std::shared_ptr<const std::function<void()>> acordar);

}  // namespace app::main
