#pragma once
// The MIDI forwarder: the input callback and the device thread only put
// items on the MIDI input channel; this thread moves each one, unchanged and
// in order, to the controller's MIDI queue and wakes the UI thread.
#include <functional>

#include "nucleo/comum/canal.h"
#include "nucleo/mensagens/mensagens.h"

namespace midi {

// The ends of the two MIDI channels that the forwarder thread joins: it
// takes the items the MIDI threads send and moves them to the controller's
// MIDI queue.
struct EncaminhadorMidi {
  comum::Receptor<mensagens::EventoMidi> de_dispositivo;
  comum::Emissor<mensagens::EventoMidi> para_fila;
};

// Thread body. Ends once the input channel has no sender left and is empty,
// or at the first item the controller's queue can no longer take. Every
// forwarded item costs one call of `acordar` (which coalesces by itself).
void encaminhar_eventos(EncaminhadorMidi pontas, std::function<void()> acordar);

}  // namespace midi
