#pragma once
// MIDI ports of this machine through RtMidi over the ALSA sequencer.
#include <memory>

#include "nucleo/plataforma/midi.h"

namespace plataforma::nativo {

// Null when the machine has no ALSA sequencer (no /dev/snd/seq, as in
// containers): the program then has no MIDI ports.
std::shared_ptr<PortasMidi> criar_portas_midi();
// The same without looking for the device node first: null when the library
// cannot open a sequencer client.
std::shared_ptr<PortasMidi> criar_portas_rtmidi();

}  // namespace plataforma::nativo
