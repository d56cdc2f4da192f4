#include "nucleo/midi/encaminhador.h"

#include <utility>

namespace midi {

void encaminhar_eventos(EncaminhadorMidi pontas, std::function<void()> acordar) {
  try {
    while (auto item = pontas.de_dispositivo.receber()) {
      if (!pontas.para_fila.enviar(*item)) break;
      if (acordar) acordar();
    }
  } catch (...) {
    // A failing wake-up ends only this thread; the items already moved stay queued.
  }
}

}  // namespace midi
